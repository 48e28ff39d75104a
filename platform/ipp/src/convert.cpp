#include <cmath>

#include "ipp_copy.h"
#include "ipp_rows.h"

namespace {

// Float to integer: clamp in float first (an out-of-range cast is undefined),
// so saturation and NaN handling cost no branch. `v > 0 ? v : 0` maps NaN to 0
// and is a single max instruction. Clamping before rounding gives the same
// result as rounding before saturating, because both bounds are integers.
template <int Max>
struct Clamp {
    static float Apply(float v) {
        v = v > 0.0f ? v : 0.0f;
        return v < (float)Max ? v : (float)Max;
    }
};

template <int Max>
struct TruncateTo {
    int operator()(float v) const { return (int)Clamp<Max>::Apply(v); }
};

// Half to even: the processor's default rounding.
template <int Max>
struct RoundNearestTo {
    int operator()(float v) const { return (int)std::nearbyint(Clamp<Max>::Apply(v)); }
};

// Half away from zero; the clamped value is never negative. v - trunc(v) is
// exact, so no bias creeps in near .5 (adding 0.5 first would round
// 0.49999997 up).
template <int Max>
struct RoundHalfUpTo {
    int operator()(float v) const {
        v = Clamp<Max>::Apply(v);
        float t = std::trunc(v);
        return (int)(t + (v - t >= 0.5f ? 1.0f : 0.0f));
    }
};

template <class D, int Max>
IppStatus FloatToInt(const Ipp32f* pSrc, int srcStep, D* pDst, int dstStep, IppiSize roi, IppRoundMode mode) {
    if (IppStatus st = ipprows::Check({pSrc, pDst}, roi, {srcStep, dstStep})) return st;
    switch (mode) {
        case ippRndZero:
            ipprows::MapRows(pSrc, srcStep, pDst, dstStep, roi, [](float v) { return (D)TruncateTo<Max>()(v); });
            return ippStsNoErr;
        case ippRndNear:
            ipprows::MapRows(pSrc, srcStep, pDst, dstStep, roi, [](float v) { return (D)RoundNearestTo<Max>()(v); });
            return ippStsNoErr;
        case ippRndFinancial:
            ipprows::MapRows(pSrc, srcStep, pDst, dstStep, roi, [](float v) { return (D)RoundHalfUpTo<Max>()(v); });
            return ippStsNoErr;
    }
    return ippStsBadArgErr;
}

template <class S>
IppStatus IntToFloat(const S* pSrc, int srcStep, Ipp32f* pDst, int dstStep, IppiSize roi) {
    if (IppStatus st = ipprows::Check({pSrc, pDst}, roi, {srcStep, dstStep})) return st;
    ipprows::MapRows(pSrc, srcStep, pDst, dstStep, roi, [](S v) { return (Ipp32f)v; });
    return ippStsNoErr;
}

}  // namespace

IppStatus ippiConvert_8u32f_C1R(const Ipp8u* pSrc, int srcStep, Ipp32f* pDst, int dstStep, IppiSize roi) {
    return IntToFloat(pSrc, srcStep, pDst, dstStep, roi);
}
IppStatus ippiConvert_16u32f_C1R(const Ipp16u* pSrc, int srcStep, Ipp32f* pDst, int dstStep, IppiSize roi) {
    return IntToFloat(pSrc, srcStep, pDst, dstStep, roi);
}
IppStatus ippiConvert_32f8u_C1R(const Ipp32f* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi,
                                IppRoundMode mode) {
    return FloatToInt<Ipp8u, 255>(pSrc, srcStep, pDst, dstStep, roi, mode);
}
IppStatus ippiConvert_32f16u_C1R(const Ipp32f* pSrc, int srcStep, Ipp16u* pDst, int dstStep, IppiSize roi,
                                 IppRoundMode mode) {
    return FloatToInt<Ipp16u, 65535>(pSrc, srcStep, pDst, dstStep, roi, mode);
}
