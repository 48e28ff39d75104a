#include <algorithm>

#include <emmintrin.h>

#include "ipp_geometry.h"
#include "ipp_rows.h"

using ipprows::Row;

namespace {

// The plane is cut into strips of 16 source columns (one 64-byte line of each
// source row), each walked down all rows four at a time. Every source line is
// then read once and consumed whole, and the strip's 16 destination rows are
// written front to back, each line completed within four steps: about 20
// lines in flight however large the plane, which measured faster than square
// tiles on large planes, power-of-two steps included.
constexpr int kStrip = 16;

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

// Source columns x0..x1 of every row.
void TransposeStrip(const Ipp32f* src, int srcStep, Ipp32f* dst, int dstStep, int x0, int x1, int height) {
    int y = 0;
    for (; y + 4 <= height; y += 4) {
        const Ipp32f* s = Row(src, srcStep, y);
        int x = x0;
        for (; x + 4 <= x1; x += 4) Transpose4x4(s + x, srcStep, Row(dst, dstStep, x) + y, dstStep);
        for (; x < x1; ++x) {
            Ipp32f* d = Row(dst, dstStep, x) + y;
            for (int k = 0; k < 4; ++k) d[k] = Row(s, srcStep, k)[x];
        }
    }
    for (; y < height; ++y) {
        const Ipp32f* s = Row(src, srcStep, y);
        for (int x = x0; x < x1; ++x) Row(dst, dstStep, x)[y] = s[x];
    }
}

}  // namespace

IppStatus ippiTranspose_32f_C1R(const Ipp32f* pSrc, int srcStep, Ipp32f* pDst, int dstStep, IppiSize roi) {
    if (IppStatus st = ipprows::Check({pSrc, pDst}, roi, {srcStep, dstStep})) return st;
    for (int x = 0; x < roi.width; x += kStrip)
        TransposeStrip(pSrc, srcStep, pDst, dstStep, x, std::min(x + kStrip, roi.width), roi.height);
    return ippStsNoErr;
}
