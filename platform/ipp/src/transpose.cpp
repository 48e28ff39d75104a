#include <algorithm>

#include <emmintrin.h>

#include "ipp_geometry.h"
#include "ipp_rows.h"

using ipprows::Row;

namespace {

// Tiles of 32 x 32 samples: a source tile and its destination tile (8 KiB
// together) stay in L1 while every cache line of both is used in full.
constexpr int kTile = 32;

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

// Source rows y0..y1 and columns x0..x1 of one tile.
void TransposeTile(const Ipp32f* src, int srcStep, Ipp32f* dst, int dstStep, int x0, int x1, int y0, int y1) {
    int y = y0;
    for (; y + 4 <= y1; y += 4) {
        const Ipp32f* s = Row(src, srcStep, y);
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

}  // namespace

IppStatus ippiTranspose_32f_C1R(const Ipp32f* pSrc, int srcStep, Ipp32f* pDst, int dstStep, IppiSize roi) {
    if (IppStatus st = ipprows::Check({pSrc, pDst}, roi, {srcStep, dstStep})) return st;
    for (int y = 0; y < roi.height; y += kTile)
        for (int x = 0; x < roi.width; x += kTile)
            TransposeTile(pSrc, srcStep, pDst, dstStep, x, std::min(x + kTile, roi.width), y,
                          std::min(y + kTile, roi.height));
    return ippStsNoErr;
}
