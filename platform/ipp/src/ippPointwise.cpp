/*
 * Applies element-wise float operations to single-channel regions: square root, exponential,
 * logarithm, absolute value, three threshold forms, a NaN-skipping minimum and maximum, and a
 * three-plane affine color twist. Each entry point validates its arguments, then walks the region
 * row by row through Row. Generic maps go through MapRow's local blocks; square root, two-limit
 * threshold and twist have hand-vectorized row loops. Threshold and twist pick the widest path the
 * processor runs, and each wider loop hands its tail to the next narrower one, keeping the same
 * operations in the same order so every path gives the same bits.
 */
#include "ipp_pointwise.h"

#include <cmath>
#include <cstddef>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE4_1__)
#include <smmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
// Enables the AVX2 and AVX-512 row loops below, which carry per-function target attributes, so the
// rest of the file can be built for the baseline instruction set and still choose them at run
// time.
#define POINTWISE_AVX2 1
#endif

#include "ipp_rows.h"

namespace {

// Rows are processed in blocks through a local array: the compiler then
// knows that reads and writes cannot overlap and vectorizes both loops, while
// in-place calls stay correct because a block is read whole before it is
// written.
constexpr int kBlock = 256;

using ipprows::Row;

// Every caller returns this status unchanged when it is not ippStsNoErr.
IppStatus Check(const void* pSrc, int srcStep, const void* pDst, int dstStep, IppiSize roi) {
    return ipprows::Check({pSrc, pDst}, roi, {srcStep, dstStep});
}

template <class F>
void MapRow(const Ipp32f* s, Ipp32f* d, int n, F f) {
    alignas(64) Ipp32f out[kBlock];
    int x = 0;
    for (; x + kBlock <= n; x += kBlock) {
        for (int k = 0; k < kBlock; ++k) out[k] = f(s[x + k]);
        for (int k = 0; k < kBlock; ++k) d[x + k] = out[k];
    }
    // For n = 600: two full blocks cover 0 to 511, then rest = 88 samples reuse the front of the
    // array; when n is a multiple of kBlock, rest is 0 and the tail loops do nothing.
    const int rest = n - x;
    for (int k = 0; k < rest; ++k) out[k] = f(s[x + k]);
    for (int k = 0; k < rest; ++k) d[x + k] = out[k];
}

template <class F>
IppStatus Map(const Ipp32f* pSrc, int srcStep, Ipp32f* pDst, int dstStep, IppiSize roi, F f) {
    // An error returns before any row is touched, leaving the destination unchanged.
    const IppStatus status = Check(pSrc, srcStep, pDst, dstStep, roi);
    if (status != ippStsNoErr) return status;
    for (int y = 0; y < roi.height; ++y)
        MapRow(Row(pSrc, srcStep, y), Row(pDst, dstStep, y), roi.width, f);
    return ippStsNoErr;
}

// True when `test` holds for some sample of the region; read before any write.
template <class T>
bool AnySample(const Ipp32f* pSrc, int srcStep, IppiSize roi, T test) {
    for (int y = 0; y < roi.height; ++y) {
        const Ipp32f* s = Row(pSrc, srcStep, y);
        // Counting over the whole row, rather than leaving at the first hit, keeps the inner loop
        // free of early exits; the scan still stops after the first row that has a hit.
        int hits = 0;
        for (int x = 0; x < roi.width; ++x) hits += test(s[x]) ? 1 : 0;
        if (hits) return true;
    }
    return false;
}

void SqrtRow(const Ipp32f* s, Ipp32f* d, int n) {
    int x = 0;
#if defined(__SSE2__)
    // The square root is exact in every width; the library call would also
    // set errno, which keeps the compiler from vectorizing std::sqrt.
    for (; x + 4 <= n; x += 4) _mm_storeu_ps(d + x, _mm_sqrt_ps(_mm_loadu_ps(s + x)));
#endif
    // With SSE2 only the last n mod 4 samples run here. Both forms give NaN for a negative sample
    // and keep -0 as -0.
    for (; x < n; ++x) d[x] = std::sqrt(s[x]);
}

struct Threshold2 {
    Ipp32f tLT, vLT, tGT, vGT;
    // The below test comes first: with tLT 0, vLT -1, tGT 10, vGT 99, a sample of -3 gives -1, 12
    // gives 99 and 5 stays 5.
    Ipp32f operator()(Ipp32f v) const { return v < tLT ? vLT : (v > tGT ? vGT : v); }
};

// NaN-skipping extreme of a region; `better(a, b)` is true when a beats b.
template <class Better>
IppStatus Extreme(const Ipp32f* pSrc, int srcStep, IppiSize roi, Ipp32f* pValue, Better better) {
    if (!pSrc || !pValue) return ippStsNullPtrErr;
    if (roi.width < 1 || roi.height < 1) return ippStsSizeErr;
    if (srcStep < 1) return ippStsStepErr;
    // A sample replaces best when it beats it, or while best is still NaN and the sample is not.
    // NaN samples never win, so the result is NaN only when every sample is; a minimum over NaN,
    // 3, 1 goes NaN, 3, 1.
    Ipp32f best = std::numeric_limits<Ipp32f>::quiet_NaN();
    for (int y = 0; y < roi.height; ++y) {
        const Ipp32f* s = Row(pSrc, srcStep, y);
        for (int x = 0; x < roi.width; ++x) {
            const Ipp32f v = s[x];
            if (better(v, best) || (best != best && v == v)) best = v;
        }
    }
    *pValue = best;
    return ippStsNoErr;
}

// Twists `len` pixels through local arrays, so that a pixel's three samples
// are read before any result is stored (in-place use) and the loops vectorize.
template <int kLen>
struct Twister {
    static void Run(const Ipp32f* s0, const Ipp32f* s1, const Ipp32f* s2, Ipp32f* d0, Ipp32f* d1,
                    Ipp32f* d2, int len, const Ipp32f m[3][4]) {
        alignas(64) Ipp32f o0[kBlock], o1[kBlock], o2[kBlock];
        // kLen fixes the trip count at compile time; with kLen 0 it comes from len, which must not
        // exceed kBlock, the length of the local arrays.
        const int n = kLen > 0 ? kLen : len;
        for (int k = 0; k < n; ++k) {
            const Ipp32f a = s0[k], b = s1[k], c = s2[k];
            // Each output is ((m0 * a + m1 * b) + m2 * c) + m3, the grouping the vector forms use,
            // so tails round like full groups. For row {0.5, 0.25, 0.25, 1} and samples 2, 4, 8: 1
            // + 1 + 2 + 1 = 5.
            o0[k] = m[0][0] * a + m[0][1] * b + m[0][2] * c + m[0][3];
            o1[k] = m[1][0] * a + m[1][1] * b + m[1][2] * c + m[1][3];
            o2[k] = m[2][0] * a + m[2][1] * b + m[2][2] * c + m[2][3];
        }
        for (int k = 0; k < n; ++k) d0[k] = o0[k];
        for (int k = 0; k < n; ++k) d1[k] = o1[k];
        for (int k = 0; k < n; ++k) d2[k] = o2[k];
    }
};

// Four pixels at a time with the same float operations in the same order as
// Twister, straight between the planes: each group's three samples are loaded
// before its results are stored, so in-place use stays correct.
void TwistRow(const Ipp32f* s0, const Ipp32f* s1, const Ipp32f* s2, Ipp32f* d0, Ipp32f* d1,
              Ipp32f* d2, int n, const Ipp32f m[3][4]) {
    int x = 0;
#if defined(__SSE2__)
    // The twelve matrix entries are broadcast once per call, not once per group.
    __m128 k[3][4];
    for (int c = 0; c < 3; ++c)
        for (int j = 0; j < 4; ++j) k[c][j] = _mm_set1_ps(m[c][j]);
    for (; x + 4 <= n; x += 4) {
        const __m128 a = _mm_loadu_ps(s0 + x), b = _mm_loadu_ps(s1 + x), c = _mm_loadu_ps(s2 + x);
        __m128 o[3];
        for (int r = 0; r < 3; ++r)
            o[r] = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(k[r][0], a), _mm_mul_ps(k[r][1], b)),
                                         _mm_mul_ps(k[r][2], c)),
                              k[r][3]);
        _mm_storeu_ps(d0 + x, o[0]);
        _mm_storeu_ps(d1 + x, o[1]);
        _mm_storeu_ps(d2 + x, o[2]);
    }
#endif
    // The pixels left over from the groups of four go through Twister's scalar loop with the same
    // grouping.
    if (x < n) Twister<0>::Run(s0 + x, s1 + x, s2 + x, d0 + x, d1 + x, d2 + x, n - x, m);
}

// Compares against the original value: below tLT gives vLT, else above tGT
// gives vGT, else the value (a NaN fails both tests and passes).
void ThresholdRow(const Ipp32f* s, Ipp32f* d, int n, const Threshold2& t) {
    int x = 0;
#if defined(__SSE4_1__)
    const __m128 tLT = _mm_set1_ps(t.tLT), vLT = _mm_set1_ps(t.vLT);
    const __m128 tGT = _mm_set1_ps(t.tGT), vGT = _mm_set1_ps(t.vGT);
    for (; x + 4 <= n; x += 4) {
        const __m128 v = _mm_loadu_ps(s + x);
        // The greater-than blend runs first and the less-than blend overwrites it, so the below
        // case wins as in Threshold2. The comparisons are false for NaN, which passes through both
        // blends.
        const __m128 above = _mm_blendv_ps(v, vGT, _mm_cmpgt_ps(v, tGT));
        _mm_storeu_ps(d + x, _mm_blendv_ps(above, vLT, _mm_cmplt_ps(v, tLT)));
    }
#endif
    // Scalar tail: the last n mod 4 samples, or the whole row when SSE4.1 is not enabled.
    for (; x < n; ++x) d[x] = t(s[x]);
}

#if defined(POINTWISE_AVX2)
// The same operations in the same order as TwistRow and ThresholdRow, eight
// samples at a time, for processors that have AVX2; the narrow forms finish
// the row.
__attribute__((target("avx2"))) void TwistRowAvx2(const Ipp32f* s0, const Ipp32f* s1, const Ipp32f* s2,
                                                 Ipp32f* d0, Ipp32f* d1, Ipp32f* d2, int n,
                                                 const Ipp32f m[3][4]) {
    __m256 k[3][4];
    for (int c = 0; c < 3; ++c)
        for (int j = 0; j < 4; ++j) k[c][j] = _mm256_set1_ps(m[c][j]);
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256 a = _mm256_loadu_ps(s0 + x), b = _mm256_loadu_ps(s1 + x), c = _mm256_loadu_ps(s2 + x);
        __m256 o[3];
        for (int r = 0; r < 3; ++r)
            o[r] = _mm256_add_ps(
                _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(k[r][0], a), _mm256_mul_ps(k[r][1], b)),
                              _mm256_mul_ps(k[r][2], c)),
                k[r][3]);
        _mm256_storeu_ps(d0 + x, o[0]);
        _mm256_storeu_ps(d1 + x, o[1]);
        _mm256_storeu_ps(d2 + x, o[2]);
    }
    // The last n mod 8 pixels go to the SSE form, which leaves at most three to Twister.
    if (x < n) TwistRow(s0 + x, s1 + x, s2 + x, d0 + x, d1 + x, d2 + x, n - x, m);
}

__attribute__((target("avx2"))) void ThresholdRowAvx2(const Ipp32f* s, Ipp32f* d, int n,
                                                     const Threshold2& t) {
    const __m256 tLT = _mm256_set1_ps(t.tLT), vLT = _mm256_set1_ps(t.vLT);
    const __m256 tGT = _mm256_set1_ps(t.tGT), vGT = _mm256_set1_ps(t.vGT);
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256 v = _mm256_loadu_ps(s + x);
        // _CMP_GT_OQ and _CMP_LT_OQ are ordered and quiet: false for NaN, as in the SSE and scalar
        // forms.
        const __m256 above = _mm256_blendv_ps(v, vGT, _mm256_cmp_ps(v, tGT, _CMP_GT_OQ));
        _mm256_storeu_ps(d + x, _mm256_blendv_ps(above, vLT, _mm256_cmp_ps(v, tLT, _CMP_LT_OQ)));
    }
    if (x < n) ThresholdRow(s + x, d + x, n - x, t);
}

// Sixteen samples at a time; the AVX2 forms finish the row.
IPPROWS_AVX512 void TwistRowAvx512(const Ipp32f* s0, const Ipp32f* s1, const Ipp32f* s2, Ipp32f* d0, Ipp32f* d1,
                                   Ipp32f* d2, int n, const Ipp32f m[3][4]) {
    __m512 k[3][4];
    for (int c = 0; c < 3; ++c)
        for (int j = 0; j < 4; ++j) k[c][j] = _mm512_set1_ps(m[c][j]);
    int x = 0;
    for (; x + 16 <= n; x += 16) {
        const __m512 a = _mm512_loadu_ps(s0 + x), b = _mm512_loadu_ps(s1 + x), c = _mm512_loadu_ps(s2 + x);
        __m512 o[3];
        for (int r = 0; r < 3; ++r)
            o[r] = _mm512_add_ps(
                _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(k[r][0], a), _mm512_mul_ps(k[r][1], b)),
                              _mm512_mul_ps(k[r][2], c)),
                k[r][3]);
        _mm512_storeu_ps(d0 + x, o[0]);
        _mm512_storeu_ps(d1 + x, o[1]);
        _mm512_storeu_ps(d2 + x, o[2]);
    }
    // For n = 37: two groups of 16 cover 32 pixels; the AVX2 loop skips the five left (fewer than
    // eight), TwistRow takes four and Twister the last one.
    if (x < n) TwistRowAvx2(s0 + x, s1 + x, s2 + x, d0 + x, d1 + x, d2 + x, n - x, m);
}

IPPROWS_AVX512 void ThresholdRowAvx512(const Ipp32f* s, Ipp32f* d, int n, const Threshold2& t) {
    const __m512 tLT = _mm512_set1_ps(t.tLT), vLT = _mm512_set1_ps(t.vLT);
    const __m512 tGT = _mm512_set1_ps(t.tGT), vGT = _mm512_set1_ps(t.vGT);
    int x = 0;
    for (; x + 16 <= n; x += 16) {
        const __m512 v = _mm512_loadu_ps(s + x);
        // _mm512_mask_blend_ps takes its last vector where the mask bit is set, as blendv does,
        // but with the mask first; the less-than mask is applied last here too.
        const __m512 above = _mm512_mask_blend_ps(_mm512_cmp_ps_mask(v, tGT, _CMP_GT_OQ), v, vGT);
        _mm512_storeu_ps(d + x, _mm512_mask_blend_ps(_mm512_cmp_ps_mask(v, tLT, _CMP_LT_OQ), above, vLT));
    }
    // Fewer than sixteen left: the AVX2, SSE4.1 and scalar forms finish the row in turn.
    if (x < n) ThresholdRowAvx2(s + x, d + x, n - x, t);
}
#endif

void TwistRowWidest(const Ipp32f* s0, const Ipp32f* s1, const Ipp32f* s2, Ipp32f* d0, Ipp32f* d1,
                    Ipp32f* d2, int n, const Ipp32f m[3][4]) {
#if defined(POINTWISE_AVX2)
    // Any other answer, or a build without POINTWISE_AVX2, falls to the SSE form.
    switch (ipprows::WidestPath()) {
        case ipprows::kAvx512: return TwistRowAvx512(s0, s1, s2, d0, d1, d2, n, m);
        case ipprows::kAvx2: return TwistRowAvx2(s0, s1, s2, d0, d1, d2, n, m);
        default: break;
    }
#endif
    TwistRow(s0, s1, s2, d0, d1, d2, n, m);
}

void ThresholdRowWidest(const Ipp32f* s, Ipp32f* d, int n, const Threshold2& t) {
#if defined(POINTWISE_AVX2)
    switch (ipprows::WidestPath()) {
        case ipprows::kAvx512: return ThresholdRowAvx512(s, d, n, t);
        case ipprows::kAvx2: return ThresholdRowAvx2(s, d, n, t);
        default: break;
    }
#endif
    ThresholdRow(s, d, n, t);
}

}  // namespace

IppStatus ippiSqrt_32f_C1R(const Ipp32f* pSrc, int srcStep, Ipp32f* pDst, int dstStep,
                           IppiSize roiSize) {
    const IppStatus status = Check(pSrc, srcStep, pDst, dstStep, roiSize);
    if (status != ippStsNoErr) return status;
    // The source is scanned before any output is written, since in-place use would replace the
    // samples with roots; -0 is not below zero and is not counted. All outputs are still written,
    // negatives becoming NaN, and the warning comes back with them.
    const bool negative = AnySample(pSrc, srcStep, roiSize, [](Ipp32f v) { return v < 0.0f; });
    for (int y = 0; y < roiSize.height; ++y)
        SqrtRow(Row(pSrc, srcStep, y), Row(pDst, dstStep, y), roiSize.width);
    return negative ? ippStsSqrtNegArg : ippStsNoErr;
}

IppStatus ippiSqrt_32f_C1IR(Ipp32f* pSrcDst, int srcDstStep, IppiSize roiSize) {
    return ippiSqrt_32f_C1R(pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize);
}

IppStatus ippiExp_32f_C1R(const Ipp32f* pSrc, int srcStep, Ipp32f* pDst, int dstStep,
                          IppiSize roiSize) {
    // std::exp takes the float overload; inputs that overflow give infinity, and no status reports
    // it.
    return Map(pSrc, srcStep, pDst, dstStep, roiSize, [](Ipp32f v) { return std::exp(v); });
}

IppStatus ippiExp_32f_C1IR(Ipp32f* pSrcDst, int srcDstStep, IppiSize roiSize) {
    return ippiExp_32f_C1R(pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize);
}

IppStatus ippiLn_32f_C1R(const Ipp32f* pSrc, int srcStep, Ipp32f* pDst, int dstStep,
                         IppiSize roiSize) {
    const IppStatus status = Check(pSrc, srcStep, pDst, dstStep, roiSize);
    if (status != ippStsNoErr) return status;
    // Both scans finish before Map writes, so in-place calls see the original samples; -0 equals 0
    // and counts as zero. Zero gives -infinity, negatives NaN, and a negative sample outranks a
    // zero in the status. Map repeats the check just passed, so its result is not needed.
    const bool negative = AnySample(pSrc, srcStep, roiSize, [](Ipp32f v) { return v < 0.0f; });
    const bool zero = AnySample(pSrc, srcStep, roiSize, [](Ipp32f v) { return v == 0.0f; });
    Map(pSrc, srcStep, pDst, dstStep, roiSize, [](Ipp32f v) { return std::log(v); });
    return negative ? ippStsLnNegArg : zero ? ippStsLnZeroArg : ippStsNoErr;
}

IppStatus ippiLn_32f_C1IR(Ipp32f* pSrcDst, int srcDstStep, IppiSize roiSize) {
    return ippiLn_32f_C1R(pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize);
}

IppStatus ippiAbs_32f_C1R(const Ipp32f* pSrc, int srcStep, Ipp32f* pDst, int dstStep,
                          IppiSize roiSize) {
    return Map(pSrc, srcStep, pDst, dstStep, roiSize, [](Ipp32f v) { return std::fabs(v); });
}

IppStatus ippiAbs_32f_C1IR(Ipp32f* pSrcDst, int srcDstStep, IppiSize roiSize) {
    return ippiAbs_32f_C1R(pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize);
}

IppStatus ippiThreshold_LTValGTVal_32f_C1R(const Ipp32f* pSrc, int srcStep, Ipp32f* pDst,
                                           int dstStep, IppiSize roiSize, Ipp32f thresholdLT,
                                           Ipp32f valueLT, Ipp32f thresholdGT, Ipp32f valueGT) {
    const IppStatus status = Check(pSrc, srcStep, pDst, dstStep, roiSize);
    if (status != ippStsNoErr) return status;
    // Equal limits are accepted; only tLT above tGT is rejected, which keeps Threshold2's two
    // cases from overlapping.
    if (thresholdLT > thresholdGT) return ippStsThresholdErr;
    const Threshold2 threshold{thresholdLT, valueLT, thresholdGT, valueGT};
    for (int y = 0; y < roiSize.height; ++y)
        ThresholdRowWidest(Row(pSrc, srcStep, y), Row(pDst, dstStep, y), roiSize.width, threshold);
    return ippStsNoErr;
}

IppStatus ippiThreshold_LTValGTVal_32f_C1IR(Ipp32f* pSrcDst, int srcDstStep, IppiSize roiSize,
                                            Ipp32f thresholdLT, Ipp32f valueLT,
                                            Ipp32f thresholdGT, Ipp32f valueGT) {
    return ippiThreshold_LTValGTVal_32f_C1R(pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize,
                                            thresholdLT, valueLT, thresholdGT, valueGT);
}

IppStatus ippiThreshold_LT_32f_C1R(const Ipp32f* pSrc, int srcStep, Ipp32f* pDst, int dstStep,
                                   IppiSize roiSize, Ipp32f threshold) {
    // A NaN sample fails the comparison and is kept.
    return Map(pSrc, srcStep, pDst, dstStep, roiSize,
               [threshold](Ipp32f v) { return v < threshold ? threshold : v; });
}

IppStatus ippiThreshold_LT_32f_C1IR(Ipp32f* pSrcDst, int srcDstStep, IppiSize roiSize,
                                    Ipp32f threshold) {
    return ippiThreshold_LT_32f_C1R(pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize, threshold);
}

IppStatus ippiThreshold_GT_32f_C1R(const Ipp32f* pSrc, int srcStep, Ipp32f* pDst, int dstStep,
                                   IppiSize roiSize, Ipp32f threshold) {
    return Map(pSrc, srcStep, pDst, dstStep, roiSize,
               [threshold](Ipp32f v) { return v > threshold ? threshold : v; });
}

IppStatus ippiThreshold_GT_32f_C1IR(Ipp32f* pSrcDst, int srcDstStep, IppiSize roiSize,
                                    Ipp32f threshold) {
    return ippiThreshold_GT_32f_C1R(pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize, threshold);
}

IppStatus ippiMin_32f_C1R(const Ipp32f* pSrc, int srcStep, IppiSize roiSize, Ipp32f* pMin) {
    // The strict comparison keeps the first of equal values, so of +0 and -0 the one met first is
    // returned.
    return Extreme(pSrc, srcStep, roiSize, pMin, [](Ipp32f a, Ipp32f b) { return a < b; });
}

IppStatus ippiMax_32f_C1R(const Ipp32f* pSrc, int srcStep, IppiSize roiSize, Ipp32f* pMax) {
    return Extreme(pSrc, srcStep, roiSize, pMax, [](Ipp32f a, Ipp32f b) { return a > b; });
}

IppStatus ippiColorTwist_32f_P3R(const Ipp32f* const pSrc[3], int srcStep, Ipp32f* const pDst[3],
                                 int dstStep, IppiSize roiSize, const Ipp32f twist[3][4]) {
    // The six plane pointers are tested one by one; all three source planes share srcStep and all
    // three destination planes dstStep.
    if (!pSrc || !pDst || !twist) return ippStsNullPtrErr;
    for (int c = 0; c < 3; ++c)
        if (!pSrc[c] || !pDst[c]) return ippStsNullPtrErr;
    if (roiSize.width < 1 || roiSize.height < 1) return ippStsSizeErr;
    if (srcStep < 1 || dstStep < 1) return ippStsStepErr;
    for (int y = 0; y < roiSize.height; ++y)
        TwistRowWidest(Row(pSrc[0], srcStep, y), Row(pSrc[1], srcStep, y),
                 Row(pSrc[2], srcStep, y), Row(pDst[0], dstStep, y),
                 Row(pDst[1], dstStep, y), Row(pDst[2], dstStep, y), roiSize.width, twist);
    return ippStsNoErr;
}
