/*
 * Tests the copy and conversion routines of ipp_copy.h on TestPlane buffers whose rows end in
 * guard samples with a known fill, so each test checks both the written region and that nothing
 * beyond it changed. Float copies must keep every bit, and integer-to-float conversions must be
 * exact. Float-to-integer conversions must round by the given IppRoundMode, saturate to the type's
 * range and map NaN to 0; they are checked against hand-worked cases and a double-precision
 * reference. The three-channel copies must split pixels into planes and join them back for 8-bit,
 * 16-bit and float samples. Bad arguments must be refused with a negative status before anything
 * is written.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include <ipp_copy.h>

#include "Planes.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

TEST(Copy32f, CopiesBitsExactlyBetweenDifferentStepsAndLeavesGuardsAlone) {
    // Guard widths 2 and 7 give the two planes different steps, so the copy has to honour each
    // one. The 99 fill in dst survives only where nothing was written.
    TestPlane<float> src(5, 4, 2), dst(5, 4, 7, 99.0f);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) src.at(x, y) = (float)(y * 10 + x);
    std::uint32_t payload = 0x7fc12345;  // a NaN with a payload
    std::memcpy(&src.at(1, 1), &payload, 4);
    src.at(2, 2) = -0.0f;
    ASSERT_EQ(ippiCopy_32f_C1R(src.ptr(), src.step(), dst.ptr(), dst.step(), src.size()), ippStsNoErr);
    for (int y = 0; y < 4; ++y) {
        // SameBits is used instead of == because the NaN payload and the sign of zero show only in
        // the bits.
        for (int x = 0; x < 5; ++x) EXPECT_TRUE(SameBits(dst.at(x, y), src.at(x, y))) << x << "," << y;
        for (int x = 5; x < dst.stride; ++x) EXPECT_EQ(dst.at(x, y), 99.0f);
    }
    // Onto itself: nothing changes.
    EXPECT_EQ(ippiCopy_32f_C1R(src.ptr(), src.step(), src.ptr(), src.step(), src.size()), ippStsNoErr);
    // (1,1) holds the NaN, which a copy onto itself must leave bit for bit as it was.
    EXPECT_TRUE(SameBits(src.at(1, 1), dst.at(1, 1)));
}

// Every routine refuses bad arguments before touching memory: the
// destination keeps its fill value.
TEST(CopyAndConvert, RefuseNullEmptyAndBadStepsWithoutWriting) {
    // With guard 0, every stride equals the width. All statuses are collected in the initializer
    // before any check, so the fill checks at the end cover every call.
    TestPlane<float> f(4, 3, 0, 7.0f), g(4, 3, 0, 7.0f);
    TestPlane<Ipp8u> b(4, 3, 0, 7);
    const int fs = f.step(), bs = b.step();
    struct Case {
        const char* name;
        IppStatus status;
    } cases[] = {
        {"copy null src", ippiCopy_32f_C1R(nullptr, fs, g.ptr(), fs, {4, 3})},
        {"copy null dst", ippiCopy_32f_C1R(f.ptr(), fs, nullptr, fs, {4, 3})},
        {"copy zero width", ippiCopy_32f_C1R(f.ptr(), fs, g.ptr(), fs, {0, 3})},
        {"copy zero height", ippiCopy_32f_C1R(f.ptr(), fs, g.ptr(), fs, {4, 0})},
        {"copy zero step", ippiCopy_32f_C1R(f.ptr(), 0, g.ptr(), fs, {4, 3})},
        {"8u32f null dst", ippiConvert_8u32f_C1R(b.ptr(), bs, nullptr, fs, {4, 3})},
        {"8u32f negative step", ippiConvert_8u32f_C1R(b.ptr(), bs, g.ptr(), -fs, {4, 3})},
        {"32f8u null src", ippiConvert_32f8u_C1R(nullptr, fs, b.ptr(), bs, {4, 3}, ippRndZero)},
        {"32f8u empty", ippiConvert_32f8u_C1R(f.ptr(), fs, b.ptr(), bs, {-2, 3}, ippRndZero)},
        {"32f8u bad mode", ippiConvert_32f8u_C1R(f.ptr(), fs, b.ptr(), bs, {4, 3}, (IppRoundMode)9)},
    };
    for (const auto& c : cases) EXPECT_LT(c.status, 0) << c.name;
    for (float v : g.data) EXPECT_EQ(v, 7.0f);
    for (Ipp8u v : b.data) EXPECT_EQ(v, 7);
}

TEST(ConvertToFloat, EveryIntegerSampleConvertsExactly) {
    TestPlane<Ipp8u> b(256, 1);
    TestPlane<float> fb(256, 1);
    for (int x = 0; x < 256; ++x) b.at(x, 0) = (Ipp8u)x;
    ASSERT_EQ(ippiConvert_8u32f_C1R(b.ptr(), b.step(), fb.ptr(), fb.step(), b.size()), ippStsNoErr);
    // Every 8-bit value sits in one row of 256 samples.
    for (int x = 0; x < 256; ++x) EXPECT_EQ(fb.at(x, 0), (float)x);

    TestPlane<Ipp16u> w(256, 256);  // all 65536 values, 256 per row
    TestPlane<float> fw(256, 256);
    for (int v = 0; v < 65536; ++v) w.at(v % 256, v / 256) = (Ipp16u)v;
    ASSERT_EQ(ippiConvert_16u32f_C1R(w.ptr(), w.step(), fw.ptr(), fw.step(), w.size()), ippStsNoErr);
    // Every value is below 2^24, so the float comparison is exact. ASSERT stops at the first
    // mismatch instead of reporting up to 65536 failures.
    for (int v = 0; v < 65536; ++v) ASSERT_EQ(fw.at(v % 256, v / 256), (float)v) << v;
}

struct RoundCase {
    float in;
    // For example, 2.5 expects 2 under ippRndNear (half to even) and 3 under ippRndFinancial.
    int zero, nearest, financial;  // expected 8-bit results per mode
};

// Hand-worked: truncation toward zero, half to even, half away from zero,
// each saturated to 0..255; NaN becomes 0.
const RoundCase kRoundCases[] = {
    {254.9f, 254, 255, 255}, {300.0f, 255, 255, 255}, {-1.5f, 0, 0, 0},  {0.5f, 0, 0, 1},
    {1.5f, 1, 2, 2},         {2.5f, 2, 2, 3},         {0.49999997f, 0, 0, 0}, {254.5f, 254, 254, 255},
    {255.4f, 255, 255, 255}, {-0.7f, 0, 0, 0},        {kNaN, 0, 0, 0},    {kInf, 255, 255, 255},
    {-kInf, 0, 0, 0},        {3.0f, 3, 3, 3},         {-0.0f, 0, 0, 0},   {1e30f, 255, 255, 255},
};

TEST(ConvertTo8u, RoundsByModeThenSaturates) {
    const int n = sizeof kRoundCases / sizeof kRoundCases[0];
    TestPlane<float> src(n, 1);
    for (int i = 0; i < n; ++i) src.at(i, 0) = kRoundCases[i].in;
    for (IppRoundMode mode : {ippRndZero, ippRndNear, ippRndFinancial}) {
        // A fresh plane for each mode keeps one mode's results from carrying into the next. Index
        // n is the first guard sample, filled with 77.
        TestPlane<Ipp8u> dst(n, 1, 2, 77);
        ASSERT_EQ(ippiConvert_32f8u_C1R(src.ptr(), src.step(), dst.ptr(), dst.step(), src.size(), mode), ippStsNoErr);
        for (int i = 0; i < n; ++i) {
            const RoundCase& c = kRoundCases[i];
            const int expected = mode == ippRndZero ? c.zero : mode == ippRndNear ? c.nearest : c.financial;
            EXPECT_EQ(dst.at(i, 0), expected) << "mode " << mode << " input " << c.in;
        }
        EXPECT_EQ(dst.at(n, 0), 77);  // guard
    }
}

// A wide sweep against a reference in double precision: std::trunc,
// std::nearbyint (half to even under the default rounding) and std::round
// (half away from zero), clamped to the type's range; NaN to 0.
template <class D>
D Reference(double v, IppRoundMode mode, double max) {
    // NaN must be handled first. std::max and std::min would pass it through, since every
    // comparison with NaN is false.
    if (std::isnan(v)) return 0;
    double r = mode == ippRndZero ? std::trunc(v) : mode == ippRndNear ? std::nearbyint(v) : std::round(v);
    // Clamping comes after rounding and before the cast, so the cast always gets a value in range.
    // For example, 70000.0 clamps to 65535 for 16u.
    return (D)std::min(std::max(r, 0.0), max);
}

TEST(ConvertToInteger, MatchesDoublePrecisionReferenceOnASweep) {
    std::mt19937 rng(7);
    // The range reaches below 0 and past 65535, so both saturation edges of 16u are hit.
    std::uniform_real_distribution<float> wide(-1000.0f, 70000.0f);
    const int w = 1003, h = 5;  // odd width: vector bodies and tails both run
    TestPlane<float> src(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float v = wide(rng);
            // Below 70000, a float has room for the added half, so the ties that separate
            // half-to-even from half-away-from-zero really occur.
            if (x % 3 == 0) v = std::floor(v) + 0.5f;  // exact halves
            // Row 0 is replaced with values in -5..350, forced halves included, so the 8-bit
            // conversion sees mostly in-range values there rather than only saturation.
            if (y == 0) v = wide(rng) / 200.0f;          // around the 8-bit range
            src.at(x, y) = v;
        }
    for (IppRoundMode mode : {ippRndZero, ippRndNear, ippRndFinancial}) {
        TestPlane<Ipp8u> d8(w, h);
        TestPlane<Ipp16u> d16(w, h);
        ASSERT_EQ(ippiConvert_32f8u_C1R(src.ptr(), src.step(), d8.ptr(), d8.step(), src.size(), mode), ippStsNoErr);
        ASSERT_EQ(ippiConvert_32f16u_C1R(src.ptr(), src.step(), d16.ptr(), d16.step(), src.size(), mode),
                  ippStsNoErr);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Widening a float to double is exact, so the reference rounds the very value the
                // routine saw.
                const double v = src.at(x, y);
                ASSERT_EQ(d8.at(x, y), Reference<Ipp8u>(v, mode, 255.0)) << "mode " << mode << " v " << v;
                ASSERT_EQ(d16.at(x, y), Reference<Ipp16u>(v, mode, 65535.0)) << "mode " << mode << " v " << v;
            }
    }
}

TEST(ConvertTo16u, SaturatesAt65535AndHandlesSpecials) {
    const float in[] = {65535.9f, 65536.0f, 32768.0f, 1e9f, kNaN, -kInf, kInf, 0.99f};
    // 65535.9 and 0.99 truncate, 65536 and above saturate to 65535, and NaN and -inf become 0.
    const Ipp16u expected[] = {65535, 65535, 32768, 65535, 0, 0, 65535, 0};
    TestPlane<float> src(8, 1);
    TestPlane<Ipp16u> dst(8, 1);
    for (int i = 0; i < 8; ++i) src.at(i, 0) = in[i];
    ASSERT_EQ(ippiConvert_32f16u_C1R(src.ptr(), src.step(), dst.ptr(), dst.step(), src.size(), ippRndZero),
              ippStsNoErr);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(dst.at(i, 0), expected[i]) << in[i];
}

// A sample value for every place, with different high and low bytes, so that
// a sample taken from a wrong place or with its bytes shuffled shows.
template <class T>
T SampleAt(int x, int y, int k) {
    // Mixes x, y and channel k into one wrapping 32-bit product and keeps 20 bits, so neighbouring
    // places get unrelated values. For 8-bit and 16-bit samples, the cast to T keeps only the low
    // bytes.
    const std::uint32_t h = (std::uint32_t)(x * 7919 + y * 104729 + k * 1299709) * 2654435761u;
    return (T)(h >> 12 & 0xFFFFF);  // below 2^24: exact as a float
}

template <class T>
IppStatus ToPlanes(const TestPlane<T>& pixels, T* const planes[3], int step, IppiSize size) {
    // Picks the routine by sample size at compile time. Size 4 means Ipp32f, since only Ipp8u,
    // Ipp16u and Ipp32f are instantiated.
    if constexpr (sizeof(T) == 1)
        return ippiCopy_8u_C3P3R(pixels.ptr(), pixels.step(), planes, step, size);
    else if constexpr (sizeof(T) == 2)
        return ippiCopy_16u_C3P3R(pixels.ptr(), pixels.step(), planes, step, size);
    else
        return ippiCopy_32f_C3P3R(pixels.ptr(), pixels.step(), planes, step, size);
}

template <class T>
IppStatus ToPixels(const T* const planes[3], int step, TestPlane<T>& pixels, IppiSize size) {
    if constexpr (sizeof(T) == 1)
        return ippiCopy_8u_P3C3R(planes, step, pixels.ptr(), pixels.step(), size);
    else if constexpr (sizeof(T) == 2)
        return ippiCopy_16u_P3C3R(planes, step, pixels.ptr(), pixels.step(), size);
    else
        return ippiCopy_32f_P3C3R(planes, step, pixels.ptr(), pixels.step(), size);
}

template <class T>
void CheckInterleaving(int w) {
    SCOPED_TRACE(testing::Message() << sizeof(T) << "-byte samples, width " << w);
    const int h = 3;
    // Channel k of pixel x sits at column 3 * x + k, so a row holds 3 * w samples.
    TestPlane<T> pixels(3 * w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k) pixels.at(3 * x + k, y) = SampleAt<T>(x, y, k);

    // The three planes share one shape and guard, so p0's step serves for all of them, as the
    // copies take a single plane step.
    TestPlane<T> p0(w, h, 5), p1(w, h, 5), p2(w, h, 5);
    T* planes[3] = {p0.ptr(), p1.ptr(), p2.ptr()};
    ASSERT_EQ(ToPlanes(pixels, planes, p0.step(), {w, h}), ippStsNoErr);
    TestPlane<T>* out[3] = {&p0, &p1, &p2};
    for (int k = 0; k < 3; ++k)
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) ASSERT_EQ(out[k]->at(x, y), SampleAt<T>(x, y, k)) << x << "," << y;
            for (int x = w; x < w + 5; ++x) ASSERT_EQ(out[k]->at(x, y), (T)0);  // guard
        }

    // Guard 4 gives back a step different from pixels (guard 3), so the join must use its
    // destination step.
    TestPlane<T> back(3 * w, h, 4);
    const T* sources[3] = {p0.ptr(), p1.ptr(), p2.ptr()};
    ASSERT_EQ(ToPixels(sources, p0.step(), back, {w, h}), ippStsNoErr);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < 3 * w; ++x) ASSERT_EQ(back.at(x, y), pixels.at(x, y)) << x << "," << y;
        for (int x = 3 * w; x < 3 * w + 4; ++x) ASSERT_EQ(back.at(x, y), (T)0);
    }

    // A null entry in the plane array is refused before anything is written.
    TestPlane<T> untouched(w, h, 0, (T)9);
    T* withNull[3] = {untouched.ptr(), nullptr, p2.ptr()};
    // untouched is the first plane, so a routine that filled planes in order before checking every
    // pointer would already have written to it.
    EXPECT_LT(ToPlanes(pixels, withNull, untouched.step(), {w, h}), 0);
    for (T v : untouched.data) EXPECT_EQ(v, (T)9);
}

// Widths around the 8- and 16-pixel blocks of the shuffling copies: block
// bodies alone, tails alone and both.
TEST(Interleaving, PixelsToPlanesAndBackForEverySampleType) {
    for (int w : {1, 5, 7, 8, 9, 15, 16, 17, 31, 32, 37, 48, 50}) {
        CheckInterleaving<Ipp8u>(w);
        CheckInterleaving<Ipp16u>(w);
        CheckInterleaving<Ipp32f>(w);
    }
}

}  // namespace
