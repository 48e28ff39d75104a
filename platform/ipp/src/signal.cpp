// One-dimensional routines over a run of samples.
#include "ipp_signal.h"

IppStatus ippsDivCRev_32f_I(Ipp32f val, Ipp32f* pSrcDst, int len) {
    if (pSrcDst == nullptr) return ippStsNullPtrErr;
    if (len < 1) return ippStsSizeErr;
    // Each quotient is written even for a zero divisor, giving IEEE infinity or NaN, but any zero
    // returns ippStsDivByZero.
    int zeros = 0;
    for (int i = 0; i < len; ++i) {
        zeros += pSrcDst[i] == 0.0f;
        pSrcDst[i] = val / pSrcDst[i];
    }
    return zeros == 0 ? ippStsNoErr : ippStsDivByZero;
}
