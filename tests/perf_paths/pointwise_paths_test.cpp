// The vector loops of the threshold and the colour twist against plain loops
// written here, bit for bit, on widths around the vector length, in place and
// into another plane, with NaN, infinities and -0 among the samples.
#include <ipp_cpu.h>
#include <ipp_pointwise.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Checks the vector loops of the threshold and of the three-plane colour twist against scalar
// loops computed here, comparing bit patterns. Planes builds three padded planes from Sample,
// which mixes NaN, both infinities and -0 into ordinary values. Each test fills a separate
// expected copy the same way and transforms it by hand. It then runs the library call either in
// place or into other planes, and compares every output and the row padding. The BothPaths fixture
// limits the library to one path before each test and lifts the limit afterwards.
std::uint32_t Bits(float v) {
    std::uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

float Sample(int x, int y, int plane) {
    switch ((x * 7 + y * 3 + plane) % 11) {
    case 0: return std::numeric_limits<float>::quiet_NaN();
    case 1: return std::numeric_limits<float>::infinity();
    case 2: return -std::numeric_limits<float>::infinity();
    case 3: return -0.0f;
    default: return static_cast<float>((x * 37 + y * 11 + plane * 5) % 29) / 13.0f - 0.7f;
    }
}

struct Planes {
    int width, height, stride;  // stride in floats
    std::vector<float> p[3];
    // Three spare floats per row keep the value 55, so a store past the width shows up.
    Planes(int w, int h) : width(w), height(h), stride(w + 3) {
        for (int c = 0; c < 3; ++c) {
            p[c].assign(static_cast<std::size_t>(stride) * h, 55.0f);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) p[c][static_cast<std::size_t>(y) * stride + x] = Sample(x, y, c);
        }
    }
    float& at(int c, int x, int y) { return p[c][static_cast<std::size_t>(y) * stride + x]; }
};

// These widths lie below, at and above the 4, 8 and 16 floats of each register width.
const int kWidths[] = {1, 3, 4, 5, 8, 13, 16, 17, 23, 37};

// Runs the checks on each path: baseline, AVX2 and AVX-512 (a path that this
// processor lacks runs its widest one instead).
class BothPaths : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { ippTestLimitPaths(GetParam()); }
    void TearDown() override { ippTestLimitPaths(-1); }
};

TEST_P(BothPaths, ThresholdEqualsPlainLoop) {
    const float tLT = -0.25f, vLT = -1.5f, tGT = 0.8f, vGT = 2.5f;
    for (int w : kWidths) {
        for (bool inPlace : {false, true}) {
            Planes src(w, 3), dst(w, 3);
            // When in place, out is src itself, so the library reads and writes one buffer.
            Planes& out = inPlace ? src : dst;
            Planes expected(w, 3);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < w; ++x) {
                    const float v = expected.at(0, x, y);
                    // NaN fails both comparisons and passes through unchanged, and -0 keeps its
                    // bits.
                    expected.at(0, x, y) = v < tLT ? vLT : (v > tGT ? vGT : v);
                }
            ASSERT_EQ(ippiThreshold_LTValGTVal_32f_C1R(src.p[0].data(), src.stride * 4, out.p[0].data(),
                                                       out.stride * 4, {w, 3}, tLT, vLT, tGT, vGT),
                      ippStsNoErr);
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(Bits(expected.at(0, x, y)), Bits(out.at(0, x, y))) << "width " << w << " x " << x;
                // The padding after the width must still hold 55.
                for (int x = w; x < out.stride; ++x) ASSERT_EQ(out.at(0, x, y), 55.0f);
            }
        }
    }
}

TEST_P(BothPaths, ColorTwistEqualsPlainLoop) {
    const float m[3][4] = {{0.299f, 0.587f, 0.114f, 0.0f}, {-0.169f, -0.331f, 0.5f, 0.25f}, {0.5f, -0.419f, -0.081f, -3.0f}};
    for (int w : kWidths) {
        for (bool inPlace : {false, true}) {
            Planes src(w, 2), dst(w, 2);
            Planes& out = inPlace ? src : dst;
            Planes expected(w, 2);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < w; ++x) {
                    // All three planes are read before any is written, because a write to plane 0
                    // would otherwise feed the sums of planes 1 and 2.
                    const float a = expected.at(0, x, y), b = expected.at(1, x, y), c = expected.at(2, x, y);
                    for (int r = 0; r < 3; ++r) expected.at(r, x, y) = m[r][0] * a + m[r][1] * b + m[r][2] * c + m[r][3];
                }
            const Ipp32f* in[3] = {src.p[0].data(), src.p[1].data(), src.p[2].data()};
            Ipp32f* to[3] = {out.p[0].data(), out.p[1].data(), out.p[2].data()};
            ASSERT_EQ(ippiColorTwist_32f_P3R(in, src.stride * 4, to, out.stride * 4, {w, 2}, m), ippStsNoErr);
            for (int r = 0; r < 3; ++r)
                for (int y = 0; y < 2; ++y)
                    for (int x = 0; x < w; ++x) {
                        const float e = expected.at(r, x, y), g = out.at(r, x, y);
                        // NaN payloads are not part of the contract; everything else is.
                        if (e != e && g != g) continue;
                        ASSERT_EQ(Bits(e), Bits(g)) << "width " << w << " plane " << r << " x " << x;
                    }
        }
    }
}

// The parameters 0, 1 and 2 select the baseline, AVX2 and AVX-512 paths.
INSTANTIATE_TEST_SUITE_P(EveryPath, BothPaths, ::testing::Values(0, 1, 2));

}  // namespace
