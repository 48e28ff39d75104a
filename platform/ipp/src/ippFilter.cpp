#include "ipp_filter.h"

#include <cstddef>

#include "ippFilterSkipZeros.h"
#include "ipp_rows.h"

namespace {

// Outputs are built in blocks small enough to stay in the first-level cache
// while every tap passes over them. A block is a local array, so the compiler
// knows it cannot alias the source and vectorizes the tap loops; the fixed
// length lets the vector loop replace the scalar one entirely.
constexpr int kBlock = 512;

using ipprows::Row;

IppStatus CheckArguments(const Ipp32f* pSrc, int srcStep, const Ipp32f* pDst, int dstStep,
                         IppiSize roi, const Ipp32f* pKernel, int kernelSize, int anchor) {
    const IppStatus status = ipprows::Check({pSrc, pDst, pKernel}, roi, {srcStep, dstStep});
    if (status != ippStsNoErr) return status;
    if (kernelSize < 1) return ippStsMaskSizeErr;
    if (anchor < 0 || anchor >= kernelSize) return ippStsBadArgErr;
    return ippStsNoErr;
}

// acc[k] = t * s[k]: the first tap starts the sums.
template <int N>
inline void Start(Ipp32f* acc, const Ipp32f* s, Ipp32f t) {
    for (int k = 0; k < N; ++k) acc[k] = t * s[k];
}

// acc[k] += t * s[k]: one more tap, added after all earlier ones.
template <int N>
inline void Accumulate(Ipp32f* acc, const Ipp32f* s, Ipp32f t) {
    for (int k = 0; k < N; ++k) acc[k] = acc[k] + t * s[k];
}

inline void Start(Ipp32f* acc, const Ipp32f* s, Ipp32f t, int n) {
    for (int k = 0; k < n; ++k) acc[k] = t * s[k];
}

inline void Accumulate(Ipp32f* acc, const Ipp32f* s, Ipp32f t, int n) {
    for (int k = 0; k < n; ++k) acc[k] = acc[k] + t * s[k];
}

inline void Store(Ipp32f* dst, const Ipp32f* acc, int n) {
    for (int k = 0; k < n; ++k) dst[k] = acc[k];
}

// One output row of the row filter. `centre` points at the source sample
// under output 0 shifted by the anchor, so tap i reads centre[x - i].
void FilterOneRow(const Ipp32f* centre, Ipp32f* dst, int width, const Ipp32f* taps, int n) {
    alignas(64) Ipp32f acc[kBlock];
    int x = 0;
    for (; x + kBlock <= width; x += kBlock) {
        Start<kBlock>(acc, centre + x, taps[0]);
        for (int i = 1; i < n; ++i) Accumulate<kBlock>(acc, centre + x - i, taps[i]);
        Store(dst + x, acc, kBlock);
    }
    if (x < width) {
        const int rest = width - x;
        Start(acc, centre + x, taps[0], rest);
        for (int i = 1; i < n; ++i) Accumulate(acc, centre + x - i, taps[i], rest);
        Store(dst + x, acc, rest);
    }
}

}  // namespace

IppStatus ippiFilterRow_32f_C1R(const Ipp32f* pSrc, int srcStep, Ipp32f* pDst, int dstStep,
                                IppiSize dstRoiSize, const Ipp32f* pKernel, int kernelSize,
                                int xAnchor) {
    const IppStatus status = CheckArguments(pSrc, srcStep, pDst, dstStep, dstRoiSize, pKernel,
                                            kernelSize, xAnchor);
    if (status != ippStsNoErr) return status;
    const SkipZeroTaps skip(pKernel, kernelSize);
    for (int y = 0; y < dstRoiSize.height; ++y) {
        const Ipp32f* centre = Row(pSrc, srcStep, y) + xAnchor;
        Ipp32f* out = Row(pDst, dstStep, y);
        // The first tap reads centre[0, width); the samples before it are checked here.
        if (skip.usable() && SamplesAllowSkipping(centre - (kernelSize - 1), kernelSize - 1) &&
            FilterRowSkippingZeros(centre, out, dstRoiSize.width, skip))
            continue;
        if (kernelSize <= kMaxDenseTaps)
            FilterRowTaps(centre, out, dstRoiSize.width, DenseIndices(), pKernel, kernelSize);
        else
            FilterOneRow(centre, out, dstRoiSize.width, pKernel, kernelSize);
    }
    return ippStsNoErr;
}

IppStatus ippiFilterColumn_32f_C1R(const Ipp32f* pSrc, int srcStep, Ipp32f* pDst, int dstStep,
                                   IppiSize dstRoiSize, const Ipp32f* pKernel, int kernelSize,
                                   int yAnchor) {
    const IppStatus status = CheckArguments(pSrc, srcStep, pDst, dstStep, dstRoiSize, pKernel,
                                            kernelSize, yAnchor);
    if (status != ippStsNoErr) return status;
    const int width = dstRoiSize.width;
    alignas(64) Ipp32f acc[kBlock];
    const SkipZeroTaps skip(pKernel, kernelSize);
    // The last source row so far that rules out leaving zero taps out; the
    // rows of output y are y + anchor - (kernelSize - 1) to y + anchor.
    std::ptrdiff_t lastBlocked = static_cast<std::ptrdiff_t>(yAnchor) - kernelSize;
    if (skip.usable()) {
        for (std::ptrdiff_t j = static_cast<std::ptrdiff_t>(yAnchor) - (kernelSize - 1); j < yAnchor; ++j)
            if (!SamplesAllowSkipping(Row(pSrc, srcStep, j), width)) lastBlocked = j;
    }
    for (int y = 0; y < dstRoiSize.height; ++y) {
        // Tap i reads source row y + anchor - i.
        const std::ptrdiff_t top = static_cast<std::ptrdiff_t>(y) + yAnchor;
        Ipp32f* out = Row(pDst, dstStep, y);
        const Ipp32f* ahead = y + 1 < dstRoiSize.height ? Row(pSrc, srcStep, top + 1) : nullptr;
        if (skip.usable()) {
            // The first tap reads row top, so the short path checks it on the way.
            bool skipped = false;
            if (lastBlocked < top - (kernelSize - 1)) {
                const Ipp32f* rows[SkipZeroTaps::kMaxKept];
                for (int k = 0; k < skip.count(); ++k) rows[k] = Row(pSrc, srcStep, top - skip.index(k));
                skipped = FilterColumnRowSkippingZeros(rows, out, width, skip, ahead);
                if (!skipped) lastBlocked = top;
            } else if (!SamplesAllowSkipping(Row(pSrc, srcStep, top), width)) {
                lastBlocked = top;
            }
            if (skipped) continue;
        }
        if (kernelSize <= kMaxDenseTaps) {
            const Ipp32f* rows[kMaxDenseTaps];
            for (int i = 0; i < kernelSize; ++i) rows[i] = Row(pSrc, srcStep, top - i);
            FilterColumnTaps(rows, out, width, pKernel, kernelSize, ahead);
            continue;
        }
        int x = 0;
        for (; x + kBlock <= width; x += kBlock) {
            Start<kBlock>(acc, Row(pSrc, srcStep, top) + x, pKernel[0]);
            for (int i = 1; i < kernelSize; ++i)
                Accumulate<kBlock>(acc, Row(pSrc, srcStep, top - i) + x, pKernel[i]);
            Store(out + x, acc, kBlock);
        }
        if (x < width) {
            const int rest = width - x;
            Start(acc, Row(pSrc, srcStep, top) + x, pKernel[0], rest);
            for (int i = 1; i < kernelSize; ++i)
                Accumulate(acc, Row(pSrc, srcStep, top - i) + x, pKernel[i], rest);
            Store(out + x, acc, rest);
        }
    }
    return ippStsNoErr;
}
