// RGB to CIE 1976 L*a*b* for interleaved single-precision pixels.
#pragma once

#include "ipptypes.h"

// Each pixel's R, G, B are linear components in 0 to 1 (BT.709 primaries,
// D65 white); the result is L* in 0 to 100 and a*, b* in plain CIE units.
// Source and destination may be the same memory with the same step: a pixel's
// three components are read before any of them is written.
IppStatus ippiRGBToLab_32f_C3R(const Ipp32f* pSrc, int srcStep, Ipp32f* pDst, int dstStep,
                               IppiSize roiSize);
