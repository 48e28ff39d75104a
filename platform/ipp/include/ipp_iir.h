// One-dimensional recursive (IIR) filter on float samples with double taps and
// a double delay line, and the in-place reversal that runs it backwards.
#pragma once

#include "ipptypes.h"

// Taps (normalised by a0) and delay line of one filter. Opaque to callers.
struct IppsIIRState64f_32f;

// Taps are b0..bN then a0..aN for order N; a0 must not be 0. A null delay
// line starts from zeros. On failure *ppState is null.
IppStatus ippsIIRInitAlloc64f_32f(IppsIIRState64f_32f** ppState, const Ipp64f* pTaps, int order,
                                  const Ipp64f* pDlyLine);
IppStatus ippsIIRFree64f_32f(IppsIIRState64f_32f* pState);
// Replaces the N delay values d1..dN (null clears them).
IppStatus ippsIIRSetDlyLine64f_32f(IppsIIRState64f_32f* pState, const Ipp64f* pDlyLine);
// Transposed direct form II in double, sample by sample:
//   y = b0 x + d1;  d(k) = b(k) x - a(k) y + d(k+1);  dN = bN x - aN y;
// y is stored rounded to float; the delay line keeps the double y and carries
// over to the next call.
IppStatus ippsIIR64f_32f_I(Ipp32f* pSrcDst, int len, IppsIIRState64f_32f* pState);

IppStatus ippsFlip_32f_I(Ipp32f* pSrcDst, int len);
