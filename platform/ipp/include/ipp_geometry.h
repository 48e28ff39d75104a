// Border replication and transposition of single-channel float planes.
//
// Null pointers, regions below 1 x 1 and steps below 1 are refused with an
// error status before memory is touched.
#pragma once

#include "ipptypes.h"

// dst(x, y) = src(clamp(x - leftBorderWidth, 0, sw - 1), clamp(y - topBorderHeight, 0, sh - 1))
// over the whole destination region: the source lands at (left, top) and
// every other sample repeats the nearest edge sample, however wide the border.
// Refused (ippStsSizeErr) when the destination is smaller than the source
// plus its top and left borders, or a border is negative.
IppStatus ippiCopyReplicateBorder_32f_C1R(const Ipp32f* pSrc, int srcStep, IppiSize srcRoiSize, Ipp32f* pDst,
                                          int dstStep, IppiSize dstRoiSize, int topBorderHeight,
                                          int leftBorderWidth);

// In place: pSrcDst is the first source sample, lying topBorderHeight rows and
// leftBorderWidth columns inside the destination region, which shares its
// step; the frame around the source is filled as above.
IppStatus ippiCopyReplicateBorder_32f_C1IR(const Ipp32f* pSrcDst, int srcDstStep, IppiSize srcRoiSize,
                                           IppiSize dstRoiSize, int topBorderHeight, int leftBorderWidth);

// dst(y, x) = src(x, y) over the source region; the destination is
// srcRoi.height wide and srcRoi.width high. Source and destination must not
// overlap.
IppStatus ippiTranspose_32f_C1R(const Ipp32f* pSrc, int srcStep, Ipp32f* pDst, int dstStep, IppiSize srcRoi);
