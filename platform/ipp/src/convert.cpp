#include <algorithm>
#include <cstring>

#include <smmintrin.h>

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

template <IppRoundMode Mode, class D>
void ConvertRows(const Ipp32f* pSrc, int srcStep, D* pDst, int dstStep, IppiSize roi) {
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
