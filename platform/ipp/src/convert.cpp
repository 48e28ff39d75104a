#include <algorithm>
#include <cstring>

#include <immintrin.h>

// GCC 12's AVX-512 narrowing moves start from a deliberately undefined vector,
// which its own flow analysis then reports as uninitialised.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "ipp_copy.h"
#include "ipp_rows.h"

using ipprows::Row;

namespace {

// ---- float to integer -------------------------------------------------------------
//
// Clamp in float first (an out-of-range cast is undefined), then round, then
// convert: clamping to integer bounds before rounding gives the same result as
// rounding before saturating. max(v, 0) with v first returns 0 for NaN. The
// rounding is explicit, so the processor's rounding mode never matters.

template <IppRoundMode Mode>
inline __m128i RoundClamped(__m128 v, __m128 max) {
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), max);
    if (Mode == ippRndNear) v = _mm_round_ps(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    if (Mode == ippRndFinancial) {
        // Half away from zero on values that are never negative. v - trunc(v)
        // is exact, so 0.49999997 is not pushed up to 1 as v + 0.5 would be.
        const __m128 t = _mm_round_ps(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        const __m128 up = _mm_cmpge_ps(_mm_sub_ps(v, t), _mm_set1_ps(0.5f));
        v = _mm_add_ps(t, _mm_and_ps(up, _mm_set1_ps(1.0f)));
    }
    return _mm_cvttps_epi32(v);
}

// Sixteen floats to sixteen bytes or to sixteen 16-bit samples.
template <IppRoundMode Mode>
inline void Block16(const Ipp32f* s, Ipp8u* d) {
    const __m128 max = _mm_set1_ps(255.0f);
    const __m128i a = RoundClamped<Mode>(_mm_loadu_ps(s), max);
    const __m128i b = RoundClamped<Mode>(_mm_loadu_ps(s + 4), max);
    const __m128i c = RoundClamped<Mode>(_mm_loadu_ps(s + 8), max);
    const __m128i e = RoundClamped<Mode>(_mm_loadu_ps(s + 12), max);
    _mm_storeu_si128((__m128i*)d, _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, e)));
}

template <IppRoundMode Mode>
inline void Block16(const Ipp32f* s, Ipp16u* d) {
    const __m128 max = _mm_set1_ps(65535.0f);
    for (int k = 0; k < 16; k += 8) {
        const __m128i a = RoundClamped<Mode>(_mm_loadu_ps(s + k), max);
        const __m128i b = RoundClamped<Mode>(_mm_loadu_ps(s + k + 4), max);
        _mm_storeu_si128((__m128i*)(d + k), _mm_packus_epi32(a, b));
    }
}

// The row's last samples go through the same vector code via a small buffer,
// so every sample of a row is converted identically.
template <IppRoundMode Mode, class D>
void ConvertRow(const Ipp32f* s, D* d, int width) {
    int x = 0;
    for (; x + 16 <= width; x += 16) Block16<Mode>(s + x, d + x);
    if (x == width) return;
    Ipp32f in[16] = {};
    D out[16];
    std::memcpy(in, s + x, (std::size_t)(width - x) * sizeof(Ipp32f));
    Block16<Mode>(in, out);
    std::memcpy(d + x, out, (std::size_t)(width - x) * sizeof(D));
}

// The same steps eight samples at a time. The packs work within each 128-bit
// half, so a lane permutation puts the results back in order.
template <IppRoundMode Mode>
IPPROWS_AVX2 inline __m256i RoundClamped(__m256 v, __m256 max) {
    v = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), max);
    if (Mode == ippRndNear) v = _mm256_round_ps(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    if (Mode == ippRndFinancial) {
        const __m256 t = _mm256_round_ps(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        const __m256 up = _mm256_cmp_ps(_mm256_sub_ps(v, t), _mm256_set1_ps(0.5f), _CMP_GE_OQ);
        v = _mm256_add_ps(t, _mm256_and_ps(up, _mm256_set1_ps(1.0f)));
    }
    return _mm256_cvttps_epi32(v);
}

// Thirty-two floats to thirty-two bytes or to thirty-two 16-bit samples.
template <IppRoundMode Mode>
IPPROWS_AVX2 inline void Block32(const Ipp32f* s, Ipp8u* d) {
    const __m256 max = _mm256_set1_ps(255.0f);
    const __m256i a = RoundClamped<Mode>(_mm256_loadu_ps(s), max);
    const __m256i b = RoundClamped<Mode>(_mm256_loadu_ps(s + 8), max);
    const __m256i c = RoundClamped<Mode>(_mm256_loadu_ps(s + 16), max);
    const __m256i e = RoundClamped<Mode>(_mm256_loadu_ps(s + 24), max);
    const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(a, b), _mm256_packs_epi32(c, e));
    _mm256_storeu_si256((__m256i*)d, _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
}

template <IppRoundMode Mode>
IPPROWS_AVX2 inline void Block32(const Ipp32f* s, Ipp16u* d) {
    const __m256 max = _mm256_set1_ps(65535.0f);
    for (int k = 0; k < 32; k += 16) {
        const __m256i a = RoundClamped<Mode>(_mm256_loadu_ps(s + k), max);
        const __m256i b = RoundClamped<Mode>(_mm256_loadu_ps(s + k + 8), max);
        _mm256_storeu_si256((__m256i*)(d + k), _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8));
    }
}

template <IppRoundMode Mode, class D>
IPPROWS_AVX2 void ConvertRowsAvx2(const Ipp32f* pSrc, int srcStep, D* pDst, int dstStep, IppiSize roi) {
    for (int y = 0; y < roi.height; ++y) {
        const Ipp32f* s = Row(pSrc, srcStep, y);
        D* d = Row(pDst, dstStep, y);
        int x = 0;
        for (; x + 32 <= roi.width; x += 32) Block32<Mode>(s + x, d + x);
        ConvertRow<Mode>(s + x, d + x, roi.width - x);
    }
}

// Sixteen at a time: the narrowing moves keep the low bits of samples that
// the clamp has already put in range, and need no reordering.
template <IppRoundMode Mode>
IPPROWS_AVX512 inline __m512i RoundClamped(__m512 v, __m512 max) {
    v = _mm512_min_ps(_mm512_max_ps(v, _mm512_setzero_ps()), max);
    if (Mode == ippRndNear) v = _mm512_roundscale_ps(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    if (Mode == ippRndFinancial) {
        const __m512 t = _mm512_roundscale_ps(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        const __mmask16 up = _mm512_cmp_ps_mask(_mm512_sub_ps(v, t), _mm512_set1_ps(0.5f), _CMP_GE_OQ);
        v = _mm512_mask_add_ps(t, up, t, _mm512_set1_ps(1.0f));
    }
    return _mm512_cvttps_epi32(v);
}

template <IppRoundMode Mode>
IPPROWS_AVX512 inline void Block16Avx512(const Ipp32f* s, Ipp8u* d) {
    _mm_storeu_si128((__m128i*)d, _mm512_cvtepi32_epi8(RoundClamped<Mode>(_mm512_loadu_ps(s), _mm512_set1_ps(255.0f))));
}

template <IppRoundMode Mode>
IPPROWS_AVX512 inline void Block16Avx512(const Ipp32f* s, Ipp16u* d) {
    _mm256_storeu_si256((__m256i*)d,
                        _mm512_cvtepi32_epi16(RoundClamped<Mode>(_mm512_loadu_ps(s), _mm512_set1_ps(65535.0f))));
}

template <IppRoundMode Mode, class D>
IPPROWS_AVX512 void ConvertRowsAvx512(const Ipp32f* pSrc, int srcStep, D* pDst, int dstStep, IppiSize roi) {
    for (int y = 0; y < roi.height; ++y) {
        const Ipp32f* s = Row(pSrc, srcStep, y);
        D* d = Row(pDst, dstStep, y);
        int x = 0;
        for (; x + 16 <= roi.width; x += 16) Block16Avx512<Mode>(s + x, d + x);
        ConvertRow<Mode>(s + x, d + x, roi.width - x);
    }
}

template <IppRoundMode Mode, class D>
void ConvertRows(const Ipp32f* pSrc, int srcStep, D* pDst, int dstStep, IppiSize roi) {
    switch (ipprows::WidestPath()) {
        case ipprows::kAvx512: return ConvertRowsAvx512<Mode>(pSrc, srcStep, pDst, dstStep, roi);
        case ipprows::kAvx2: return ConvertRowsAvx2<Mode>(pSrc, srcStep, pDst, dstStep, roi);
        default: break;
    }
    for (int y = 0; y < roi.height; ++y) ConvertRow<Mode>(Row(pSrc, srcStep, y), Row(pDst, dstStep, y), roi.width);
}

template <class D>
IppStatus FloatToInt(const Ipp32f* pSrc, int srcStep, D* pDst, int dstStep, IppiSize roi, IppRoundMode mode) {
    if (IppStatus st = ipprows::Check({pSrc, pDst}, roi, {srcStep, dstStep})) return st;
    switch (mode) {
        case ippRndZero:
            ConvertRows<ippRndZero>(pSrc, srcStep, pDst, dstStep, roi);
            return ippStsNoErr;
        case ippRndNear:
            ConvertRows<ippRndNear>(pSrc, srcStep, pDst, dstStep, roi);
            return ippStsNoErr;
        case ippRndFinancial:
            ConvertRows<ippRndFinancial>(pSrc, srcStep, pDst, dstStep, roi);
            return ippStsNoErr;
    }
    return ippStsBadArgErr;
}

// ---- integer to float: exact ------------------------------------------------------

template <class S>
IppStatus IntToFloat(const S* pSrc, int srcStep, Ipp32f* pDst, int dstStep, IppiSize roi) {
    if (IppStatus st = ipprows::Check({pSrc, pDst}, roi, {srcStep, dstStep})) return st;
    ipprows::MapRows(pSrc, srcStep, pDst, dstStep, roi, [](S v) { return (Ipp32f)v; });
    return ippStsNoErr;
}

}  // namespace

IppStatus ippiConvert_8u32f_C1R(const Ipp8u* pSrc, int srcStep, Ipp32f* pDst, int dstStep, IppiSize roi) {
    return IntToFloat(pSrc, srcStep, pDst, dstStep, roi);
}
IppStatus ippiConvert_16u32f_C1R(const Ipp16u* pSrc, int srcStep, Ipp32f* pDst, int dstStep, IppiSize roi) {
    return IntToFloat(pSrc, srcStep, pDst, dstStep, roi);
}
IppStatus ippiConvert_32f8u_C1R(const Ipp32f* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi,
                                IppRoundMode mode) {
    return FloatToInt(pSrc, srcStep, pDst, dstStep, roi, mode);
}
IppStatus ippiConvert_32f16u_C1R(const Ipp32f* pSrc, int srcStep, Ipp16u* pDst, int dstStep, IppiSize roi,
                                 IppRoundMode mode) {
    return FloatToInt(pSrc, srcStep, pDst, dstStep, roi, mode);
}
