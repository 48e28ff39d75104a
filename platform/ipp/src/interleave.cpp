#include "ipp_copy.h"
#include "ipp_rows.h"

using ipprows::Row;

namespace {

// The compiler vectorizes the float loops at both widths, but the 8- and
// 16-bit ones only at the baseline width (its AVX2 copies came out scalar and
// several times slower), so only floats take the wider path.
template <class T, class Body>
void Run(Body body) {
    if constexpr (sizeof(T) == sizeof(Ipp32f))
        ipprows::Dispatch(body);
    else
        body();
}

template <class T>
IppStatus PixelsToPlanes(const T* pSrc, int srcStep, T* const pDst[3], int dstStep, IppiSize roi) {
    if (!pDst) return ippStsNullPtrErr;
    if (IppStatus st = ipprows::Check({pSrc, pDst[0], pDst[1], pDst[2]}, roi, {srcStep, dstStep})) return st;
    Run<T>([=]() IPPROWS_LAMBDA {
        for (int y = 0; y < roi.height; ++y) {
            const T* s = Row(pSrc, srcStep, y);
            T* d0 = Row(pDst[0], dstStep, y);
            T* d1 = Row(pDst[1], dstStep, y);
            T* d2 = Row(pDst[2], dstStep, y);
#pragma GCC ivdep
            for (int x = 0; x < roi.width; ++x) {
                d0[x] = s[3 * x];
                d1[x] = s[3 * x + 1];
                d2[x] = s[3 * x + 2];
            }
        }
    });
    return ippStsNoErr;
}

template <class T>
IppStatus PlanesToPixels(const T* const pSrc[3], int srcStep, T* pDst, int dstStep, IppiSize roi) {
    if (!pSrc) return ippStsNullPtrErr;
    if (IppStatus st = ipprows::Check({pSrc[0], pSrc[1], pSrc[2], pDst}, roi, {srcStep, dstStep})) return st;
    Run<T>([=]() IPPROWS_LAMBDA {
        for (int y = 0; y < roi.height; ++y) {
            const T* s0 = Row(pSrc[0], srcStep, y);
            const T* s1 = Row(pSrc[1], srcStep, y);
            const T* s2 = Row(pSrc[2], srcStep, y);
            T* d = Row(pDst, dstStep, y);
#pragma GCC ivdep
            for (int x = 0; x < roi.width; ++x) {
                d[3 * x] = s0[x];
                d[3 * x + 1] = s1[x];
                d[3 * x + 2] = s2[x];
            }
        }
    });
    return ippStsNoErr;
}

}  // namespace

IppStatus ippiCopy_8u_C3P3R(const Ipp8u* pSrc, int srcStep, Ipp8u* const pDst[3], int dstStep, IppiSize roi) {
    return PixelsToPlanes(pSrc, srcStep, pDst, dstStep, roi);
}
IppStatus ippiCopy_16u_C3P3R(const Ipp16u* pSrc, int srcStep, Ipp16u* const pDst[3], int dstStep, IppiSize roi) {
    return PixelsToPlanes(pSrc, srcStep, pDst, dstStep, roi);
}
IppStatus ippiCopy_32f_C3P3R(const Ipp32f* pSrc, int srcStep, Ipp32f* const pDst[3], int dstStep, IppiSize roi) {
    return PixelsToPlanes(pSrc, srcStep, pDst, dstStep, roi);
}
IppStatus ippiCopy_8u_P3C3R(const Ipp8u* const pSrc[3], int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi) {
    return PlanesToPixels(pSrc, srcStep, pDst, dstStep, roi);
}
IppStatus ippiCopy_16u_P3C3R(const Ipp16u* const pSrc[3], int srcStep, Ipp16u* pDst, int dstStep, IppiSize roi) {
    return PlanesToPixels(pSrc, srcStep, pDst, dstStep, roi);
}
IppStatus ippiCopy_32f_P3C3R(const Ipp32f* const pSrc[3], int srcStep, Ipp32f* pDst, int dstStep, IppiSize roi) {
    return PlanesToPixels(pSrc, srcStep, pDst, dstStep, roi);
}
