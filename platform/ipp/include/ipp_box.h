// Box (moving-average) filter with border handling.
#pragma once

#include "ipptypes.h"

// Bytes of working buffer that ippiFilterBoxBorder_32f_C1R needs for a region
// and an odd mask. Never reports 0 for a valid request; refuses a request
// whose buffer would not fit an int.
IppStatus ippiFilterBoxBorderGetBufferSize(IppiSize roiSize, IppiSize maskSize, IppDataType dataType,
                                           int numChannels, int* pBufferSize);

// dst(x, y) = mean of the maskSize window of src centred on (x, y). Samples
// beyond the region come from the border kind: the value *borderValue
// (const), the nearest edge sample (replicate), the reflection about the edge
// sample without repeating it (mirror), or the memory around the region
// (in-memory). Source and destination may be the same plane.
IppStatus ippiFilterBoxBorder_32f_C1R(const Ipp32f* pSrc, int srcStep, Ipp32f* pDst, int dstStep,
                                      IppiSize dstRoiSize, IppiSize maskSize, IppiBorderType border,
                                      const Ipp32f* borderValue, Ipp8u* pBuffer);
