// Separable FIR filters along rows and along columns.
//
// Both are true convolutions: tap i weighs the sample `anchor - i` places
// after the output position, so the kernel is applied in reverse order. Each
// output reads exactly `anchor` samples after it and `kernelSize - 1 - anchor`
// before it, and nothing else: the caller's plane may end right there.
// Every output sums its products in tap order, starting from tap 0, in single
// precision; all code paths keep that order, so results do not depend on the
// instruction set.
#pragma once

#include "ipptypes.h"

// dst(x, y) = sum over i of pKernel[i] * src(x + xAnchor - i, y)
IppStatus ippiFilterRow_32f_C1R(const Ipp32f* pSrc, int srcStep, Ipp32f* pDst, int dstStep,
                                IppiSize dstRoiSize, const Ipp32f* pKernel, int kernelSize,
                                int xAnchor);

// dst(x, y) = sum over i of pKernel[i] * src(x, y + yAnchor - i)
IppStatus ippiFilterColumn_32f_C1R(const Ipp32f* pSrc, int srcStep, Ipp32f* pDst, int dstStep,
                                   IppiSize dstRoiSize, const Ipp32f* pKernel, int kernelSize,
                                   int yAnchor);
