/*
 * Runs arithmetic, conversion and channel-copy routines on the baseline path and on each wider
 * path, and requires byte-for-byte equal output. Every case writes into a byte vector it refills
 * with 0xCD, so unwritten bytes must match as well as the written samples. Inputs come from fixed
 * seeds, so reruns see the same data. The float inputs also carry signed zeros, infinity, NaN and
 * a subnormal at a fixed spacing. The path limit is set before every run and reset to -1 after
 * each case.
 */
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include <ipp_arith.h>
#include <ipp_copy.h>
#include <ipp_cpu.h>

namespace {

// Runs a routine into a fresh output on the baseline path and on every wider
// path this processor has, and compares the bytes: the processor-specific
// paths must agree exactly, NaN, infinity, -0.0 and division by zero included.
struct PathCase {
    // Printed with the path number when a comparison fails.
    const char* name;
    // Receives the output vector and must size and fill it before the routine writes.
    std::function<void(std::vector<Ipp8u>&)> run;
};

const int kW = 203, kH = 3;  // odd width: vector bodies and tails both run

// kW * 3 * kH values cover either one three-channel interleaved plane or three separate planes.
// Every 17th value is replaced by the specials in turn: index 0 gets 0.0, 17 gets -0.0, 34
// infinity, 51 NaN, 68 the subnormal, and 85 wraps back to 0.0.
std::vector<Ipp32f> Floats(unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-300.0f, 300.0f);
    std::vector<Ipp32f> v((std::size_t)kW * 3 * kH);
    for (float& f : v) f = d(rng);
    const float specials[] = {0.0f, -0.0f, std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN(), 1e-42f /* subnormal */};
    for (std::size_t i = 0; i < v.size(); i += 17) v[i] = specials[(i / 17) % 5];
    return v;
}

template <class T>
std::vector<T> Integers(unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<T> v((std::size_t)kW * 3 * kH);
    // The cast keeps the low bits of each 32-bit draw, so values spread over the whole range of
    // the type.
    for (T& t : v) t = (T)rng();
    return v;
}

TEST(ProcessorPaths, WideAndBaselinePathsGiveIdenticalBytes) {
    if (ippTestWidestPath() == 0) GTEST_SKIP() << "this processor runs the baseline paths only";
    const std::vector<Ipp32f> a = Floats(1), b = Floats(2);
    std::vector<Ipp32f> wideRange = a;  // past both ends of the 16-bit range
    // 300 * 300 puts values near ±90000, beyond 0..65535 at both ends.
    for (float& f : wideRange) f *= 300.0f;
    const std::vector<Ipp8u> u8 = Integers<Ipp8u>(3);
    const std::vector<Ipp16u> u16 = Integers<Ipp16u>(4);
    // fs is one float row in bytes, 203 * 4 = 812, and ps one interleaved three-channel row, 2436.
    const int fs = kW * 4, ps = kW * 3 * 4;
    const IppiSize roi = {kW, kH};
    // Refills the vector with 0xCD before each run, so earlier contents never carry over, and
    // hands it out as float storage.
    auto out = [](std::vector<Ipp8u>& o, std::size_t bytes) {
        o.assign(bytes, 0xCD);
        return (Ipp32f*)o.data();
    };
    // One float plane of kH rows, 812 * 3 = 2436 bytes.
    const std::size_t plane = (std::size_t)fs * kH;
    const PathCase cases[] = {
        {"AddC", [&](std::vector<Ipp8u>& o) { ippiAddC_32f_C1R(a.data(), fs, 0.1f, out(o, plane), fs, roi); }},
        {"MulC", [&](std::vector<Ipp8u>& o) { ippiMulC_32f_C1R(a.data(), fs, -3.3f, out(o, plane), fs, roi); }},
        {"DivC", [&](std::vector<Ipp8u>& o) { ippiDivC_32f_C1R(a.data(), fs, 255.0f, out(o, plane), fs, roi); }},
        {"Sub", [&](std::vector<Ipp8u>& o) { ippiSub_32f_C1R(a.data(), fs, b.data(), fs, out(o, plane), fs, roi); }},
        {"Mul", [&](std::vector<Ipp8u>& o) { ippiMul_32f_C1R(a.data(), fs, b.data(), fs, out(o, plane), fs, roi); }},
        {"Div", [&](std::vector<Ipp8u>& o) { ippiDiv_32f_C1R(a.data(), fs, b.data(), fs, out(o, plane), fs, roi); }},
        {"8u32f",
         [&](std::vector<Ipp8u>& o) { ippiConvert_8u32f_C1R(u8.data(), kW, out(o, plane), fs, roi); }},
        {"16u32f",
         [&](std::vector<Ipp8u>& o) { ippiConvert_16u32f_C1R(u16.data(), 2 * kW, out(o, plane), fs, roi); }},
        {"32f8u zero",
         [&](std::vector<Ipp8u>& o) {
             // One byte per sample, so the destination step is kW bytes.
             o.assign((std::size_t)kW * kH, 0xCD);
             ippiConvert_32f8u_C1R(a.data(), fs, o.data(), kW, roi, ippRndZero);
         }},
        {"32f8u near",
         [&](std::vector<Ipp8u>& o) {
             o.assign((std::size_t)kW * kH, 0xCD);
             ippiConvert_32f8u_C1R(a.data(), fs, o.data(), kW, roi, ippRndNear);
         }},
        {"32f8u financial",
         [&](std::vector<Ipp8u>& o) {
             o.assign((std::size_t)kW * kH, 0xCD);
             ippiConvert_32f8u_C1R(a.data(), fs, o.data(), kW, roi, ippRndFinancial);
         }},
        {"32f16u zero",
         [&](std::vector<Ipp8u>& o) {
             o.assign((std::size_t)2 * kW * kH, 0xCD);
             // Two bytes per 16-bit sample, hence a step of 2 * kW.
             ippiConvert_32f16u_C1R(wideRange.data(), fs, (Ipp16u*)o.data(), 2 * kW, roi, ippRndZero);
         }},
        {"32f16u near",
         [&](std::vector<Ipp8u>& o) {
             o.assign((std::size_t)2 * kW * kH, 0xCD);
             ippiConvert_32f16u_C1R(wideRange.data(), fs, (Ipp16u*)o.data(), 2 * kW, roi, ippRndNear);
         }},
        {"C3P3 32f",
         [&](std::vector<Ipp8u>& o) {
             Ipp32f* d = out(o, 3 * plane);
             // The three planes sit back to back in the output, kW * kH floats apart.
             Ipp32f* planes[3] = {d, d + kW * kH, d + 2 * kW * kH};
             ippiCopy_32f_C3P3R(a.data(), ps, planes, fs, roi);
         }},
        {"P3C3 32f",
         [&](std::vector<Ipp8u>& o) {
             // Reads the first, second and third kW * kH floats of a as three separate planes.
             const Ipp32f* planes[3] = {a.data(), a.data() + kW * kH, a.data() + 2 * kW * kH};
             ippiCopy_32f_P3C3R(planes, fs, out(o, 3 * plane), ps, roi);
         }},
    };
    for (const auto& c : cases) {
        std::vector<Ipp8u> baseline;
        // The baseline is recomputed for each case, so its result never depends on the path left
        // set by an earlier case.
        ippTestLimitPaths(0);
        c.run(baseline);
        for (int path = 1; path <= ippTestWidestPath(); ++path) {
            std::vector<Ipp8u> wide;
            ippTestLimitPaths(path);
            c.run(wide);
            // Vector equality compares lengths as well as bytes.
            EXPECT_EQ(wide, baseline) << c.name << " on path " << path;
        }
        ippTestLimitPaths(-1);
    }
}

}  // namespace
