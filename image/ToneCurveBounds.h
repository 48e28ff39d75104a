// The scalar bounds of the tone curves: 1 / (1 + e^p) + offset.
//
// The Mac OS build evaluates them in double precision and the Windows build in
// single precision; the two differ in the last bits, and for large arguments
// in whether the bound underflows to 0. Both stay callable everywhere so that
// either can be checked on any machine; ToneCurveBound is the one the build uses.
#pragma once

namespace tone_curve {

// e^p with the double-precision exp; the quotient and the offset in double;
// narrowed once at the end.
float LogisticBoundDouble(float p, float offset);

// e^p with expf; the sum, the quotient and the offset in single precision.
float LogisticBoundSingle(float p, float offset);

inline float ToneCurveBound(float p, float offset) {
#if defined(_WIN32)
    return LogisticBoundSingle(p, offset);
#else
    return LogisticBoundDouble(p, offset);
#endif
}

// Moves the curve's ends just inside [0, 1]: the float nearest 1e-6.
constexpr float kEndOffset = 9.999999974752427e-7f;

}  // namespace tone_curve
