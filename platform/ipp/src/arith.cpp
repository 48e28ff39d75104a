/*
 * Element-wise arithmetic on single-channel float planes, each with a scalar or with a second
 * plane, in place or into a destination. Every routine first validates pointers, region and steps
 * through ipprows::Check and returns its nonzero status before any sample is written. Scalar
 * routines go through WithScalar and plane-to-plane routines through WithImage, which hand a
 * stateless operator to the ipprows row mappers. Division is handled separately: DivC refuses a
 * zero divisor and turns exact power-of-two divisors into products, while Div writes IEEE results
 * and reports zero divisors as a warning.
 */
#include <cmath>

#include "ipp_arith.h"
#include "ipp_rows.h"

using ipprows::Row;

namespace {

struct Add {
    Ipp32f operator()(Ipp32f a, Ipp32f b) const { return a + b; }
};
struct Sub {
    Ipp32f operator()(Ipp32f a, Ipp32f b) const { return a - b; }
};
struct Mul {
    Ipp32f operator()(Ipp32f a, Ipp32f b) const { return a * b; }
};
struct Div {
    Ipp32f operator()(Ipp32f a, Ipp32f b) const { return a / b; }
};

template <class Op>
IppStatus WithScalar(const Ipp32f* pSrc, int srcStep, Ipp32f value, Ipp32f* pDst, int dstStep, IppiSize roi) {
    if (IppStatus st = ipprows::Check({pSrc, pDst}, roi, {srcStep, dstStep})) return st;
    // The scalar is captured by value, and the operator is stateless, so building Op() per sample
    // costs nothing.
    ipprows::MapRows(pSrc, srcStep, pDst, dstStep, roi, [value](Ipp32f s) { return Op()(s, value); });
    return ippStsNoErr;
}

// dst = op(src2, src1): the second source is the left operand.
template <class Op>
IppStatus WithImage(const Ipp32f* pSrc1, int src1Step, const Ipp32f* pSrc2, int src2Step, Ipp32f* pDst,
                    int dstStep, IppiSize roi) {
    if (IppStatus st = ipprows::Check({pSrc1, pSrc2, pDst}, roi, {src1Step, src2Step, dstStep})) return st;
    // The sources are passed swapped, so the result is op(src2, src1): for Sub, src1 = 3 and src2
    // = 10 give 7.
    ipprows::MapRows2(pSrc2, src2Step, pSrc1, src1Step, pDst, dstStep, roi, Op());
    return ippStsNoErr;
}

IPPROWS_INLINE bool IsZero(Ipp32f v) { return v == 0.0f; }  // -0.0 too

// The reciprocal of a power of two, when it is a normal number: both x / v and
// x * (1 / v) are then the correctly rounded value of the same real number, so
// they agree on every sample (NaN, infinities, zeros and subnormals included),
// and the product costs a fraction of the quotient. Host samples are
// normalised by 32768 this way.
bool ExactReciprocal(Ipp32f v, Ipp32f* reciprocal) {
    int exponent;
    // frexp's mantissa has magnitude 0.5 exactly for powers of two; 0, infinities and NaN never
    // give 0.5, so they fall through to division. For example, 32768 gives 0.5 with exponent 16.
    if (std::fabs(std::frexp(v, &exponent)) != 0.5f) return false;
    const Ipp32f r = 1.0f / v;
    // This refuses, for example, v = 2^127, whose reciprocal 2^-127 is subnormal, and the smallest
    // subnormal v, whose reciprocal overflows to infinity.
    if (std::fpclassify(r) != FP_NORMAL) return false;
    *reciprocal = r;
    return true;
}

}  // namespace

IppStatus ippiAddC_32f_C1IR(Ipp32f v, Ipp32f* p, int step, IppiSize roi) {
    return WithScalar<Add>(p, step, v, p, step, roi);
}
IppStatus ippiSubC_32f_C1IR(Ipp32f v, Ipp32f* p, int step, IppiSize roi) {
    return WithScalar<Sub>(p, step, v, p, step, roi);
}
IppStatus ippiMulC_32f_C1IR(Ipp32f v, Ipp32f* p, int step, IppiSize roi) {
    return WithScalar<Mul>(p, step, v, p, step, roi);
}
IppStatus ippiDivC_32f_C1IR(Ipp32f v, Ipp32f* p, int step, IppiSize roi) {
    // Routed through the out-of-place form so that the in-place call also gets the zero refusal
    // and the reciprocal shortcut.
    return ippiDivC_32f_C1R(p, step, v, p, step, roi);
}

IppStatus ippiAddC_32f_C1R(const Ipp32f* pSrc, int srcStep, Ipp32f v, Ipp32f* pDst, int dstStep, IppiSize roi) {
    return WithScalar<Add>(pSrc, srcStep, v, pDst, dstStep, roi);
}
IppStatus ippiSubC_32f_C1R(const Ipp32f* pSrc, int srcStep, Ipp32f v, Ipp32f* pDst, int dstStep, IppiSize roi) {
    return WithScalar<Sub>(pSrc, srcStep, v, pDst, dstStep, roi);
}
IppStatus ippiMulC_32f_C1R(const Ipp32f* pSrc, int srcStep, Ipp32f v, Ipp32f* pDst, int dstStep, IppiSize roi) {
    return WithScalar<Mul>(pSrc, srcStep, v, pDst, dstStep, roi);
}
IppStatus ippiDivC_32f_C1R(const Ipp32f* pSrc, int srcStep, Ipp32f v, Ipp32f* pDst, int dstStep, IppiSize roi) {
    if (IppStatus st = ipprows::Check({pSrc, pDst}, roi, {srcStep, dstStep})) return st;
    // Tested only after Check, so a bad pointer, region or step is reported ahead of a zero
    // divisor; in either case nothing is written.
    if (IsZero(v)) return ippStsDivByZeroErr;
    Ipp32f reciprocal;
    // For example, v = 0.25 becomes a multiplication by 4.
    if (ExactReciprocal(v, &reciprocal)) return WithScalar<Mul>(pSrc, srcStep, reciprocal, pDst, dstStep, roi);
    return WithScalar<Div>(pSrc, srcStep, v, pDst, dstStep, roi);
}

IppStatus ippiAdd_32f_C1IR(const Ipp32f* pSrc, int srcStep, Ipp32f* pSrcDst, int srcDstStep, IppiSize roi) {
    // pSrcDst is the second source and therefore the left operand: Sub_C1IR stores pSrcDst - pSrc.
    return WithImage<Add>(pSrc, srcStep, pSrcDst, srcDstStep, pSrcDst, srcDstStep, roi);
}
IppStatus ippiSub_32f_C1IR(const Ipp32f* pSrc, int srcStep, Ipp32f* pSrcDst, int srcDstStep, IppiSize roi) {
    return WithImage<Sub>(pSrc, srcStep, pSrcDst, srcDstStep, pSrcDst, srcDstStep, roi);
}
IppStatus ippiMul_32f_C1IR(const Ipp32f* pSrc, int srcStep, Ipp32f* pSrcDst, int srcDstStep, IppiSize roi) {
    return WithImage<Mul>(pSrc, srcStep, pSrcDst, srcDstStep, pSrcDst, srcDstStep, roi);
}

IppStatus ippiAdd_32f_C1R(const Ipp32f* pSrc1, int src1Step, const Ipp32f* pSrc2, int src2Step, Ipp32f* pDst,
                          int dstStep, IppiSize roi) {
    return WithImage<Add>(pSrc1, src1Step, pSrc2, src2Step, pDst, dstStep, roi);
}
IppStatus ippiSub_32f_C1R(const Ipp32f* pSrc1, int src1Step, const Ipp32f* pSrc2, int src2Step, Ipp32f* pDst,
                          int dstStep, IppiSize roi) {
    return WithImage<Sub>(pSrc1, src1Step, pSrc2, src2Step, pDst, dstStep, roi);
}
IppStatus ippiMul_32f_C1R(const Ipp32f* pSrc1, int src1Step, const Ipp32f* pSrc2, int src2Step, Ipp32f* pDst,
                          int dstStep, IppiSize roi) {
    return WithImage<Mul>(pSrc1, src1Step, pSrc2, src2Step, pDst, dstStep, roi);
}

// Division also reports whether any divisor sample was zero; the flag is an OR
// over the row, so the loop stays branch-free.
IppStatus ippiDiv_32f_C1R(const Ipp32f* pSrc1, int src1Step, const Ipp32f* pSrc2, int src2Step, Ipp32f* pDst,
                          int dstStep, IppiSize roi) {
    if (IppStatus st = ipprows::Check({pSrc1, pSrc2, pDst}, roi, {src1Step, src2Step, dstStep})) return st;
    int zeroDivisor = 0;
    // A hand-written loop replaces MapRows2 because it must also collect the zero flag.
    ipprows::Dispatch([&]() IPPROWS_LAMBDA {
        for (int y = 0; y < roi.height; ++y) {
            // src1 is the divisor and src2 the dividend: src1 = 4 and src2 = 2 give 0.5.
            const Ipp32f* divisor = Row(pSrc1, src1Step, y);
            const Ipp32f* dividend = Row(pSrc2, src2Step, y);
            Ipp32f* d = Row(pDst, dstStep, y);
            int rowZero = 0;
#pragma GCC ivdep
            for (int x = 0; x < roi.width; ++x) {
                Ipp32f b = divisor[x];
                Ipp32f a = dividend[x];
                // Every quotient is still computed, giving infinity or NaN for a zero divisor;
                // only the flag records it.
                rowZero |= IsZero(b);
                d[x] = a / b;
            }
            zeroDivisor |= rowZero;
        }
    });
    // The warning is positive: all results have been written even when a divisor was zero.
    return zeroDivisor ? ippStsDivByZero : ippStsNoErr;
}
