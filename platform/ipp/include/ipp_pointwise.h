// Per-sample functions, thresholds, plane extremes and the colour twist.
//
// Every routine refuses null pointers, an empty region and a step below 1
// before touching memory. Source and destination may be the same memory
// with the same step: each sample (each pixel's three samples for the colour
// twist) is read before its result is written.
#pragma once

#include "ipptypes.h"

// Square root; a negative sample gives NaN and the warning ippStsSqrtNegArg.
IppStatus ippiSqrt_32f_C1R(const Ipp32f* pSrc, int srcStep, Ipp32f* pDst, int dstStep,
                           IppiSize roiSize);
IppStatus ippiSqrt_32f_C1IR(Ipp32f* pSrcDst, int srcDstStep, IppiSize roiSize);

// e raised to the sample.
IppStatus ippiExp_32f_C1R(const Ipp32f* pSrc, int srcStep, Ipp32f* pDst, int dstStep,
                          IppiSize roiSize);
IppStatus ippiExp_32f_C1IR(Ipp32f* pSrcDst, int srcDstStep, IppiSize roiSize);

// Natural logarithm; 0 gives -inf (warning ippStsLnZeroArg), a negative
// sample NaN (warning ippStsLnNegArg).
IppStatus ippiLn_32f_C1R(const Ipp32f* pSrc, int srcStep, Ipp32f* pDst, int dstStep,
                         IppiSize roiSize);
IppStatus ippiLn_32f_C1IR(Ipp32f* pSrcDst, int srcDstStep, IppiSize roiSize);

IppStatus ippiAbs_32f_C1R(const Ipp32f* pSrc, int srcStep, Ipp32f* pDst, int dstStep,
                          IppiSize roiSize);
IppStatus ippiAbs_32f_C1IR(Ipp32f* pSrcDst, int srcDstStep, IppiSize roiSize);

// v < thresholdLT gives valueLT, else v > thresholdGT gives valueGT, else v
// (NaN samples pass). thresholdLT > thresholdGT is refused (ippStsThresholdErr).
IppStatus ippiThreshold_LTValGTVal_32f_C1R(const Ipp32f* pSrc, int srcStep, Ipp32f* pDst,
                                           int dstStep, IppiSize roiSize, Ipp32f thresholdLT,
                                           Ipp32f valueLT, Ipp32f thresholdGT, Ipp32f valueGT);
IppStatus ippiThreshold_LTValGTVal_32f_C1IR(Ipp32f* pSrcDst, int srcDstStep, IppiSize roiSize,
                                            Ipp32f thresholdLT, Ipp32f valueLT,
                                            Ipp32f thresholdGT, Ipp32f valueGT);
// v < threshold (or v > threshold) gives threshold, else v.
IppStatus ippiThreshold_LT_32f_C1R(const Ipp32f* pSrc, int srcStep, Ipp32f* pDst, int dstStep,
                                   IppiSize roiSize, Ipp32f threshold);
IppStatus ippiThreshold_LT_32f_C1IR(Ipp32f* pSrcDst, int srcDstStep, IppiSize roiSize,
                                    Ipp32f threshold);
IppStatus ippiThreshold_GT_32f_C1R(const Ipp32f* pSrc, int srcStep, Ipp32f* pDst, int dstStep,
                                   IppiSize roiSize, Ipp32f threshold);
IppStatus ippiThreshold_GT_32f_C1IR(Ipp32f* pSrcDst, int srcDstStep, IppiSize roiSize,
                                    Ipp32f threshold);

// Smallest / largest sample of the region. NaN samples are skipped; a region
// of NaNs alone gives NaN.
IppStatus ippiMin_32f_C1R(const Ipp32f* pSrc, int srcStep, IppiSize roiSize, Ipp32f* pMin);
IppStatus ippiMax_32f_C1R(const Ipp32f* pSrc, int srcStep, IppiSize roiSize, Ipp32f* pMax);

// out_c = twist[c][0] s0 + twist[c][1] s1 + twist[c][2] s2 + twist[c][3], in
// float, summed in that order. One step serves all three source planes, one
// all three destination planes. In-place use is allowed.
IppStatus ippiColorTwist_32f_P3R(const Ipp32f* const pSrc[3], int srcStep, Ipp32f* const pDst[3],
                                 int dstStep, IppiSize roiSize, const Ipp32f twist[3][4]);
