#include <algorithm>

#include <immintrin.h>

#include "ipp_geometry.h"
#include "ipp_rows.h"

using ipprows::Row;

namespace {

// The plane is cut into strips of source columns, each walked down all rows a
// block of rows at a time. Every source line is then read once and consumed
// whole, and the strip's destination rows are written front to back, each
// line completed within a few steps. The source rows a few steps ahead are
// prefetched: their lines lie a row step apart, which the hardware
// prefetchers do not follow far.

// Four rows of four samples, transposed through registers.
inline void Transpose4x4(const Ipp32f* src, int srcStep, Ipp32f* dst, int dstStep) {
    __m128 r0 = _mm_loadu_ps(src);
    __m128 r1 = _mm_loadu_ps(Row(src, srcStep, 1));
    __m128 r2 = _mm_loadu_ps(Row(src, srcStep, 2));
    __m128 r3 = _mm_loadu_ps(Row(src, srcStep, 3));
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    _mm_storeu_ps(dst, r0);
    _mm_storeu_ps(Row(dst, dstStep, 1), r1);
    _mm_storeu_ps(Row(dst, dstStep, 2), r2);
    _mm_storeu_ps(Row(dst, dstStep, 3), r3);
}

inline void PrefetchRows(const Ipp32f* src, int srcStep, int y, int rows, int x0, int x1) {
    for (int k = 0; k < rows; ++k)
        for (int x = x0; x < x1; x += 16) _mm_prefetch((const char*)(Row(src, srcStep, y + k) + x), _MM_HINT_T0);
}

// Baseline: strips of 64 columns (four 64-byte lines of each source row), four
// rows at a time. Source columns x0..x1 of rows y0..y1.
constexpr int kStrip = 64;
constexpr int kPrefetchRows = 12;

void TransposeStrip(const Ipp32f* src, int srcStep, Ipp32f* dst, int dstStep, int x0, int x1, int y0, int y1) {
    int y = y0;
    for (; y + 4 <= y1; y += 4) {
        const Ipp32f* s = Row(src, srcStep, y);
        if (y + kPrefetchRows + 4 <= y1) PrefetchRows(src, srcStep, y + kPrefetchRows, 4, x0, x1);
        int x = x0;
        for (; x + 4 <= x1; x += 4) Transpose4x4(s + x, srcStep, Row(dst, dstStep, x) + y, dstStep);
        for (; x < x1; ++x) {
            Ipp32f* d = Row(dst, dstStep, x) + y;
            for (int k = 0; k < 4; ++k) d[k] = Row(s, srcStep, k)[x];
        }
    }
    for (; y < y1; ++y) {
        const Ipp32f* s = Row(src, srcStep, y);
        for (int x = x0; x < x1; ++x) Row(dst, dstStep, x)[y] = s[x];
    }
}

// AVX2: strips of 128 columns, eight rows at a time, so that each destination
// row receives 32 bytes per step.
constexpr int kWideStrip = 128;
constexpr int kWidePrefetchRows = 16;

IPPROWS_AVX2 inline void Transpose8x8(const Ipp32f* src, int srcStep, Ipp32f* dst, int dstStep) {
    __m256 r[8];
    for (int k = 0; k < 8; ++k) r[k] = _mm256_loadu_ps(Row(src, srcStep, k));
    // Pairs of rows interleaved, then pairs of pairs: each 128-bit half then
    // holds four samples of one column; the halves are finally recombined.
    __m256 t[8], u[8];
    for (int k = 0; k < 8; k += 2) {
        t[k] = _mm256_unpacklo_ps(r[k], r[k + 1]);
        t[k + 1] = _mm256_unpackhi_ps(r[k], r[k + 1]);
    }
    for (int k = 0; k < 8; k += 4) {
        u[k] = _mm256_shuffle_ps(t[k], t[k + 2], 0x44);
        u[k + 1] = _mm256_shuffle_ps(t[k], t[k + 2], 0xEE);
        u[k + 2] = _mm256_shuffle_ps(t[k + 1], t[k + 3], 0x44);
        u[k + 3] = _mm256_shuffle_ps(t[k + 1], t[k + 3], 0xEE);
    }
    for (int k = 0; k < 4; ++k) {
        _mm256_storeu_ps(Row(dst, dstStep, k), _mm256_permute2f128_ps(u[k], u[k + 4], 0x20));
        _mm256_storeu_ps(Row(dst, dstStep, k + 4), _mm256_permute2f128_ps(u[k], u[k + 4], 0x31));
    }
}

IPPROWS_AVX2 void TransposeStripAvx2(const Ipp32f* src, int srcStep, Ipp32f* dst, int dstStep, int x0, int x1,
                                     int height) {
    const int x8 = x0 + (x1 - x0) / 8 * 8;
    const int y8 = height / 8 * 8;
    for (int y = 0; y < y8; y += 8) {
        const Ipp32f* s = Row(src, srcStep, y);
        if (y + kWidePrefetchRows + 8 <= height) PrefetchRows(src, srcStep, y + kWidePrefetchRows, 8, x0, x1);
        for (int x = x0; x < x8; x += 8) Transpose8x8(s + x, srcStep, Row(dst, dstStep, x) + y, dstStep);
    }
    // The columns and rows that fill no whole block.
    if (x8 < x1) TransposeStrip(src, srcStep, dst, dstStep, x8, x1, 0, height);
    if (y8 < height) TransposeStrip(src, srcStep, dst, dstStep, x0, x8, y8, height);
}

}  // namespace

IppStatus ippiTranspose_32f_C1R(const Ipp32f* pSrc, int srcStep, Ipp32f* pDst, int dstStep, IppiSize roi) {
    if (IppStatus st = ipprows::Check({pSrc, pDst}, roi, {srcStep, dstStep})) return st;
    if (ipprows::WidestPath() >= ipprows::kAvx2) {
        for (int x = 0; x < roi.width; x += kWideStrip)
            TransposeStripAvx2(pSrc, srcStep, pDst, dstStep, x, std::min(x + kWideStrip, roi.width), roi.height);
        return ippStsNoErr;
    }
    for (int x = 0; x < roi.width; x += kStrip)
        TransposeStrip(pSrc, srcStep, pDst, dstStep, x, std::min(x + kStrip, roi.width), 0, roi.height);
    return ippStsNoErr;
}
