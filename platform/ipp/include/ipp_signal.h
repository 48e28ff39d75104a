// One-dimensional routines over a run of samples.
#pragma once

#include "ipptypes.h"

// p[i] = val / p[i] for i in [0, len). A zero sample gives the IEEE result and
// the division-by-zero warning.
IppStatus ippsDivCRev_32f_I(Ipp32f val, Ipp32f* pSrcDst, int len);
