// Gaussian filter with border handling: a specification made once for a
// region, kernel size and sigma, then applied plane by plane.
#pragma once

#include "ipptypes.h"

// Opaque: lives in memory of the size that the buffer-size query reports.
struct IppFilterGaussianSpec;

// Sizes of the filter specification and of the working buffer for a region and an
// odd kernel size of at least 3.
IppStatus ippiFilterGaussianGetBufferSize(IppiSize roiSize, Ipp32u kernelSize, IppDataType dataType,
                                          int numChannels, int* pSpecSize, int* pBufferSize);

// Fills the filter specification: taps exp(-i^2 / (2 sigma^2)) normalised to sum 1,
// and the border kind (const, replicate or mirror). Refuses sigma <= 0 or NaN.
IppStatus ippiFilterGaussianInit(IppiSize roiSize, Ipp32u kernelSize, Ipp32f sigma,
                                 IppiBorderType borderType, IppDataType dataType, int numChannels,
                                 IppFilterGaussianSpec* pSpec, Ipp8u* pBuffer);

// Filters one plane with a specification. The region may not exceed the one
// the filter specification was made for. Source and destination may be the same plane.
IppStatus ippiFilterGaussianBorder_32f_C1R(const Ipp32f* pSrc, int srcStep, Ipp32f* pDst, int dstStep,
                                           IppiSize roiSize, Ipp32f borderValue,
                                           IppFilterGaussianSpec* pSpec, Ipp8u* pBuffer);
