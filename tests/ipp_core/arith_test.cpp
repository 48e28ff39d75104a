#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include <ipp_arith.h>

#include "Planes.h"

namespace {

// References in double precision. For +, -, * and / of two floats, rounding
// the exact double result to float gives the correctly rounded float result
// (53 >= 2 * 24 + 2 bits, so the double rounding is harmless): the layer must
// match bit for bit, with no tolerance.
float RefAdd(float a, float b) { return (float)((double)a + b); }
float RefSub(float a, float b) { return (float)((double)a - b); }
float RefMul(float a, float b) { return (float)((double)a * b); }
float RefDiv(float a, float b) { return (float)((double)a / b); }

const int kW = 19, kH = 4;  // odd width: vector bodies and tails both run

TestPlane<float> RandomPlane(unsigned seed, int guard = 3) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-100.0f, 100.0f);
    TestPlane<float> p(kW, kH, guard, -555.0f);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) p.at(x, y) = d(rng);
    return p;
}

void ExpectGuardsIntact(const TestPlane<float>& p) {
    for (int y = 0; y < p.height; ++y)
        for (int x = p.width; x < p.stride; ++x) ASSERT_EQ(p.at(x, y), -555.0f);
}

struct ScalarCase {
    const char* name;
    IppStatus (*inPlace)(Ipp32f, Ipp32f*, int, IppiSize);
    IppStatus (*toDst)(const Ipp32f*, int, Ipp32f, Ipp32f*, int, IppiSize);
    float (*ref)(float, float);
};

const ScalarCase kScalarCases[] = {
    {"AddC", ippiAddC_32f_C1IR, ippiAddC_32f_C1R, RefAdd},
    {"SubC", ippiSubC_32f_C1IR, ippiSubC_32f_C1R, RefSub},
    {"MulC", ippiMulC_32f_C1IR, ippiMulC_32f_C1R, RefMul},
    {"DivC", ippiDivC_32f_C1IR, ippiDivC_32f_C1R, RefDiv},
};

TEST(ScalarArithmetic, EachSampleCombinedWithTheScalarExactly) {
    // 255 and 3: x / 255 is not x * (1 / 255) in the last bit.
    for (float v : {255.0f, 3.0f, -0.37f}) {
        for (const auto& c : kScalarCases) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(v));
            const TestPlane<float> src = RandomPlane(1);
            TestPlane<float> dst = RandomPlane(2), inPlace = src;
            ASSERT_EQ(c.toDst(src.ptr(), src.step(), v, dst.ptr(), dst.step(), src.size()), ippStsNoErr);
            ASSERT_EQ(c.inPlace(v, inPlace.ptr(), inPlace.step(), src.size()), ippStsNoErr);
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    ASSERT_TRUE(SameBits(dst.at(x, y), c.ref(src.at(x, y), v))) << x << "," << y;
                    ASSERT_TRUE(SameBits(inPlace.at(x, y), dst.at(x, y)));
                }
            ExpectGuardsIntact(dst);
            ExpectGuardsIntact(inPlace);
        }
    }
}

// Powers of two are divided by multiplying with the exact reciprocal: the
// quotient must not change in any bit, at the edges of the range least of all.
// The double quotient of a float by a power of two is exact, so rounding it to
// float is the correctly rounded quotient.
TEST(ScalarArithmetic, DivisionByPowersOfTwoIsTheCorrectlyRoundedQuotient) {
    const float kInf = std::numeric_limits<float>::infinity();
    const float specials[] = {0.0f, -0.0f, kInf, -kInf, std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::denorm_min(), -1.1754942e-38f /* largest subnormal */,
                              std::numeric_limits<float>::min(), std::numeric_limits<float>::max(), 1.5f, 3.0f};
    const float divisors[] = {32768.0f, 256.0f, 2.0f, 1.0f, 0.5f, -4.0f, std::ldexp(1.0f, -126),
                              std::ldexp(1.0f, 126), std::ldexp(1.0f, 127) /* reciprocal subnormal */,
                              std::ldexp(1.0f, -149) /* subnormal, reciprocal overflows */};
    for (float v : divisors) {
        SCOPED_TRACE(v);
        TestPlane<float> src = RandomPlane(7);
        for (int i = 0; i < (int)(sizeof specials / sizeof *specials); ++i) src.at(i % kW, i / kW) = specials[i];
        TestPlane<float> inPlace = src;
        ASSERT_EQ(ippiDivC_32f_C1IR(v, inPlace.ptr(), inPlace.step(), src.size()), ippStsNoErr);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                ASSERT_TRUE(SameBits(inPlace.at(x, y), RefDiv(src.at(x, y), v))) << src.at(x, y);
        ExpectGuardsIntact(inPlace);
    }
}

TEST(ScalarArithmetic, DivisionRefusesBothZerosAndWritesNothing) {
    for (float zero : {0.0f, -0.0f}) {
        const TestPlane<float> src = RandomPlane(3);
        TestPlane<float> dst = RandomPlane(4), before = dst, inPlace = src;
        EXPECT_EQ(ippiDivC_32f_C1R(src.ptr(), src.step(), zero, dst.ptr(), dst.step(), src.size()),
                  ippStsDivByZeroErr);
        EXPECT_EQ(ippiDivC_32f_C1IR(zero, inPlace.ptr(), inPlace.step(), src.size()), ippStsDivByZeroErr);
        EXPECT_EQ(dst.data, before.data);
        EXPECT_EQ(inPlace.data, src.data);
    }
}

struct ImageCase {
    const char* name;
    IppStatus (*toDst)(const Ipp32f*, int, const Ipp32f*, int, Ipp32f*, int, IppiSize);
    IppStatus (*inPlace)(const Ipp32f*, int, Ipp32f*, int, IppiSize);  // null: none
    float (*ref)(float, float);
};

const ImageCase kImageCases[] = {
    {"Add", ippiAdd_32f_C1R, ippiAdd_32f_C1IR, RefAdd},
    {"Sub", ippiSub_32f_C1R, ippiSub_32f_C1IR, RefSub},
    {"Mul", ippiMul_32f_C1R, ippiMul_32f_C1IR, RefMul},
    {"Div", ippiDiv_32f_C1R, nullptr, RefDiv},
};

// IPP's operand order: dst = src2 op src1, and the in-place form d = d op s.
TEST(ImageArithmetic, SecondSourceIsTheLeftOperand) {
    for (const auto& c : kImageCases) {
        SCOPED_TRACE(c.name);
        const TestPlane<float> s1 = RandomPlane(5, 1), s2 = RandomPlane(6, 4);
        TestPlane<float> dst = RandomPlane(7, 2);
        ASSERT_EQ(c.toDst(s1.ptr(), s1.step(), s2.ptr(), s2.step(), dst.ptr(), dst.step(), s1.size()), ippStsNoErr);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) ASSERT_TRUE(SameBits(dst.at(x, y), c.ref(s2.at(x, y), s1.at(x, y))));
        ExpectGuardsIntact(dst);

        // Destination the same plane as the second source (how the image
        // class divides in place), then as the first.
        TestPlane<float> d2 = s2, d1 = s1;
        ASSERT_EQ(c.toDst(s1.ptr(), s1.step(), d2.ptr(), d2.step(), d2.ptr(), d2.step(), s1.size()), ippStsNoErr);
        ASSERT_EQ(c.toDst(d1.ptr(), d1.step(), s2.ptr(), s2.step(), d1.ptr(), d1.step(), s1.size()), ippStsNoErr);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                ASSERT_TRUE(SameBits(d2.at(x, y), dst.at(x, y)));
                ASSERT_TRUE(SameBits(d1.at(x, y), dst.at(x, y)));
            }

        if (!c.inPlace) continue;
        TestPlane<float> d = s2;
        ASSERT_EQ(c.inPlace(s1.ptr(), s1.step(), d.ptr(), d.step(), s1.size()), ippStsNoErr);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) ASSERT_TRUE(SameBits(d.at(x, y), dst.at(x, y)));
    }
}

TEST(ImageArithmetic, DivisionByZeroSamplesGivesIeeeResultsAndAWarning) {
    TestPlane<float> divisor(4, 1), dividend(4, 1), dst(4, 1);
    const float a[] = {1.0f, -2.0f, 0.0f, 6.0f}, b[] = {0.0f, -0.0f, 0.0f, 3.0f};
    for (int x = 0; x < 4; ++x) {
        dividend.at(x, 0) = a[x];
        divisor.at(x, 0) = b[x];
    }
    const IppStatus st =
        ippiDiv_32f_C1R(divisor.ptr(), divisor.step(), dividend.ptr(), dividend.step(), dst.ptr(), dst.step(), {4, 1});
    EXPECT_GT(st, 0);
    EXPECT_EQ(dst.at(0, 0), std::numeric_limits<float>::infinity());
    EXPECT_EQ(dst.at(1, 0), std::numeric_limits<float>::infinity());  // -2 / -0
    EXPECT_TRUE(std::isnan(dst.at(2, 0)));
    EXPECT_EQ(dst.at(3, 0), 2.0f);
    EXPECT_EQ(ippiDiv_32f_C1R(dividend.ptr(), dividend.step(), dividend.ptr(), dividend.step(), dst.ptr(), dst.step(),
                              {2, 1}),
              ippStsNoErr);  // no zero divisor among the first two samples
}

TEST(Arithmetic, RefusesBadArgumentsWithoutWriting) {
    TestPlane<float> a(4, 2, 0, 5.0f), d(4, 2, 0, 5.0f);
    const int s = a.step();
    const IppStatus statuses[] = {
        ippiAddC_32f_C1IR(1.0f, nullptr, s, {4, 2}),
        ippiMulC_32f_C1IR(2.0f, d.ptr(), s, {4, 0}),
        ippiSubC_32f_C1R(a.ptr(), 0, 1.0f, d.ptr(), s, {4, 2}),
        ippiDivC_32f_C1R(nullptr, s, 0.0f, d.ptr(), s, {4, 2}),
        ippiAdd_32f_C1IR(a.ptr(), s, d.ptr(), s, {0, 2}),
        ippiSub_32f_C1R(a.ptr(), s, nullptr, s, d.ptr(), s, {4, 2}),
        ippiDiv_32f_C1R(a.ptr(), s, a.ptr(), s, d.ptr(), -4, {4, 2}),
    };
    for (IppStatus st : statuses) EXPECT_LT(st, 0);
    for (float v : d.data) EXPECT_EQ(v, 5.0f);
}

}  // namespace
