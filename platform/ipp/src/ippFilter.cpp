#include "ipp_filter.h"

#include <cstddef>

namespace {

// Outputs are built in blocks small enough to stay in the first-level cache
// while every tap passes over them. A block is a local array, so the compiler
// knows it cannot alias the source and vectorizes the tap loops; the fixed
// length lets the vector loop replace the scalar one entirely.
constexpr int kBlock = 512;

const Ipp32f* RowAt(const Ipp32f* p, int step, std::ptrdiff_t y) {
    return reinterpret_cast<const Ipp32f*>(reinterpret_cast<const char*>(p) + y * step);
}

Ipp32f* RowAt(Ipp32f* p, int step, std::ptrdiff_t y) {
    return reinterpret_cast<Ipp32f*>(reinterpret_cast<char*>(p) + y * step);
}

IppStatus CheckArguments(const Ipp32f* pSrc, int srcStep, const Ipp32f* pDst, int dstStep,
                         IppiSize roi, const Ipp32f* pKernel, int kernelSize, int anchor) {
    if (!pSrc || !pDst || !pKernel) return ippStsNullPtrErr;
    if (roi.width < 1 || roi.height < 1) return ippStsSizeErr;
    if (srcStep < 1 || dstStep < 1) return ippStsStepErr;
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
    for (int y = 0; y < dstRoiSize.height; ++y) {
        const Ipp32f* centre = RowAt(pSrc, srcStep, y) + xAnchor;
        FilterOneRow(centre, RowAt(pDst, dstStep, y), dstRoiSize.width, pKernel, kernelSize);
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
    for (int y = 0; y < dstRoiSize.height; ++y) {
        // Tap i reads source row y + anchor - i.
        const std::ptrdiff_t top = static_cast<std::ptrdiff_t>(y) + yAnchor;
        Ipp32f* out = RowAt(pDst, dstStep, y);
        int x = 0;
        for (; x + kBlock <= width; x += kBlock) {
            Start<kBlock>(acc, RowAt(pSrc, srcStep, top) + x, pKernel[0]);
            for (int i = 1; i < kernelSize; ++i)
                Accumulate<kBlock>(acc, RowAt(pSrc, srcStep, top - i) + x, pKernel[i]);
            Store(out + x, acc, kBlock);
        }
        if (x < width) {
            const int rest = width - x;
            Start(acc, RowAt(pSrc, srcStep, top) + x, pKernel[0], rest);
            for (int i = 1; i < kernelSize; ++i)
                Accumulate(acc, RowAt(pSrc, srcStep, top - i) + x, pKernel[i], rest);
            Store(out + x, acc, rest);
        }
    }
    return ippStsNoErr;
}
