/*
 * Copies a single-channel float plane into a larger destination and surrounds it with borders that
 * repeat its edge samples. Each source row lands at destination row top+y, column left, with its
 * first and last samples filling the left and right borders. The rows above and below then copy
 * the finished first and last rows. The in-place form treats the source as already lying inside
 * the destination.
 */
#include <cstring>

#include "ipp_geometry.h"
#include "ipp_rows.h"

using ipprows::Row;

namespace {

IppStatus CheckBorders(IppiSize src, IppiSize dst, int top, int left) {
    if (top < 0 || left < 0) return ippStsSizeErr;
    if (dst.width < 1 || dst.height < 1) return ippStsSizeErr;
    // 64-bit sums: a huge border must not wrap around and pass.
    if ((long long)src.width + left > dst.width || (long long)src.height + top > dst.height) return ippStsSizeErr;
    return ippStsNoErr;
}

void Fill(Ipp32f* d, int count, Ipp32f v) {
    for (int x = 0; x < count; ++x) d[x] = v;
}

// One destination row from one source row: left border, the samples, right
// border.
void ReplicateRow(const Ipp32f* s, int sw, Ipp32f* d, int dw, int left) {
    Fill(d, left, s[0]);
    // In-place calls pass the same samples as source and target, so the move is skipped; memmove
    // covers any other overlap.
    if (d + left != s) std::memmove(d + left, s, (std::size_t)sw * sizeof(Ipp32f));
    Fill(d + left + sw, dw - left - sw, s[sw - 1]);
}

// Rows above and below the source repeat its first and last full destination
// row, which the caller has already completed.
void ReplicateTopAndBottom(Ipp32f* dst, int dstStep, IppiSize dstRoi, int top, int sh) {
    const std::size_t rowBytes = (std::size_t)dstRoi.width * sizeof(Ipp32f);
    // These rows must already be complete. For example, with top = 2, rows 0 and 1 copy row 2.
    const Ipp32f* first = Row(dst, dstStep, top);
    const Ipp32f* last = Row(dst, dstStep, top + sh - 1);
    for (int y = 0; y < top; ++y) std::memcpy(Row(dst, dstStep, y), first, rowBytes);
    for (int y = top + sh; y < dstRoi.height; ++y) std::memcpy(Row(dst, dstStep, y), last, rowBytes);
}

}  // namespace

IppStatus ippiCopyReplicateBorder_32f_C1R(const Ipp32f* pSrc, int srcStep, IppiSize srcRoi, Ipp32f* pDst,
                                          int dstStep, IppiSize dstRoi, int top, int left) {
    if (IppStatus st = ipprows::Check({pSrc, pDst}, srcRoi, {srcStep, dstStep})) return st;
    if (IppStatus st = CheckBorders(srcRoi, dstRoi, top, left)) return st;
    for (int y = 0; y < srcRoi.height; ++y)
        ReplicateRow(Row(pSrc, srcStep, y), srcRoi.width, Row(pDst, dstStep, top + y), dstRoi.width, left);
    ReplicateTopAndBottom(pDst, dstStep, dstRoi, top, srcRoi.height);
    return ippStsNoErr;
}

IppStatus ippiCopyReplicateBorder_32f_C1IR(const Ipp32f* pSrcDst, int srcDstStep, IppiSize srcRoi,
                                           IppiSize dstRoi, int top, int left) {
    if (IppStatus st = ipprows::Check({pSrcDst}, srcRoi, {srcDstStep})) return st;
    if (IppStatus st = CheckBorders(srcRoi, dstRoi, top, left)) return st;
    // Destination origin: top rows above and left samples before the source's first sample,
    // reached with a negative row index.
    Ipp32f* origin = Row(const_cast<Ipp32f*>(pSrcDst), srcDstStep, -top) - left;
    for (int y = top; y < top + srcRoi.height; ++y) {
        Ipp32f* d = Row(origin, srcDstStep, y);
        ReplicateRow(d + left, srcRoi.width, d, dstRoi.width, left);
    }
    ReplicateTopAndBottom(origin, srcDstStep, dstRoi, top, srcRoi.height);
    return ippStsNoErr;
}
