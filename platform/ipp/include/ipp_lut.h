// Look-up through a curve given by (level, value) points.
#pragma once

#include "ipptypes.h"

// Each sample v with levels[0] <= v < levels[nLevels - 1] becomes the value
// of the cubic through the four points around v's interval (fewer when there
// are fewer points); every other sample, NaN included, is copied unchanged.
// The values come before the levels, as in IPP. The levels must ascend
// strictly and there must be at least two of them; otherwise the call is
// refused and nothing is written. Source and destination may be the same.
IppStatus ippiLUT_Cubic_32f_C1R(const Ipp32f* pSrc, int srcStep, Ipp32f* pDst, int dstStep,
                                IppiSize roiSize, const Ipp32f* pValues, const Ipp32f* pLevels,
                                int nLevels);
