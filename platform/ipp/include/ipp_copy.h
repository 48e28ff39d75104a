// Copies, sample-type conversions and channel interleaving.
//
// Every routine refuses a null pointer (any entry of a plane array too), a
// region with width or height below 1 and a row step below 1 with an error
// status, before touching memory. Steps are in bytes.
#pragma once

#include "ipptypes.h"

// Bit-exact copy of a region (NaN payloads and -0.0 survive); source and
// destination may be the same memory.
IppStatus ippiCopy_32f_C1R(const Ipp32f* pSrc, int srcStep, Ipp32f* pDst, int dstStep, IppiSize roiSize);

// Exact widening to float.
IppStatus ippiConvert_8u32f_C1R(const Ipp8u* pSrc, int srcStep, Ipp32f* pDst, int dstStep, IppiSize roiSize);
IppStatus ippiConvert_16u32f_C1R(const Ipp16u* pSrc, int srcStep, Ipp32f* pDst, int dstStep, IppiSize roiSize);

// Round by the mode, then saturate to the type's range; NaN becomes 0.
IppStatus ippiConvert_32f8u_C1R(const Ipp32f* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                                IppRoundMode roundMode);
IppStatus ippiConvert_32f16u_C1R(const Ipp32f* pSrc, int srcStep, Ipp16u* pDst, int dstStep, IppiSize roiSize,
                                 IppRoundMode roundMode);

// Interleaved three-channel pixels to three planes (channel k to plane k) and
// back; one step serves all three planes.
IppStatus ippiCopy_8u_C3P3R(const Ipp8u* pSrc, int srcStep, Ipp8u* const pDst[3], int dstStep, IppiSize roiSize);
IppStatus ippiCopy_16u_C3P3R(const Ipp16u* pSrc, int srcStep, Ipp16u* const pDst[3], int dstStep,
                             IppiSize roiSize);
IppStatus ippiCopy_32f_C3P3R(const Ipp32f* pSrc, int srcStep, Ipp32f* const pDst[3], int dstStep,
                             IppiSize roiSize);
IppStatus ippiCopy_8u_P3C3R(const Ipp8u* const pSrc[3], int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize);
IppStatus ippiCopy_16u_P3C3R(const Ipp16u* const pSrc[3], int srcStep, Ipp16u* pDst, int dstStep,
                             IppiSize roiSize);
IppStatus ippiCopy_32f_P3C3R(const Ipp32f* const pSrc[3], int srcStep, Ipp32f* pDst, int dstStep,
                             IppiSize roiSize);
