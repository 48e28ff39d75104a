// Our IPP layer's RGB-to-Lab conversion and cubic look-up table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "ipp.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// ---------------------------------------------------------------------------
// RGB to Lab

struct LabCase {
    const char* name;
    float rgb[3];
    double lab[3];
    double tolerance;
};

// Published CIE L*a*b* of the sRGB/BT.709 primaries and secondaries under D65
// (Lindbloom's tables, four decimals). Those figures use seven-digit matrix
// constants where ours have six; the difference moves no value by more than
// 0.002, and the single-precision result adds at most 1e-5, so 0.01 is ample
// and still catches any wrong constant or swapped channel.
const LabCase kPublished[] = {
    {"black", {0, 0, 0}, {0, 0, 0}, 1e-6},
    {"white", {1, 1, 1}, {100, 0, 0}, 0.01},
    {"red", {1, 0, 0}, {53.2408, 80.0925, 67.2032}, 0.01},
    {"green", {0, 1, 0}, {87.7347, -86.1827, 83.1793}, 0.01},
    {"blue", {0, 0, 1}, {32.2970, 79.1875, -107.8602}, 0.01},
    {"yellow", {1, 1, 0}, {97.1393, -21.5537, 94.4780}, 0.01},
    {"cyan", {0, 1, 1}, {91.1132, -48.0875, -14.1312}, 0.01},
    {"magenta", {1, 0, 1}, {60.3242, 98.2343, -60.8249}, 0.01},
    // Greys have Y equal to the component: L* = 116 Y^(1/3) - 16.
    {"grey 18%", {0.18f, 0.18f, 0.18f}, {49.4961, 0, 0}, 0.01},
    {"grey 50%", {0.5f, 0.5f, 0.5f}, {76.0693, 0, 0}, 0.01},
    // Below the CIE threshold 0.008856 lightness is linear: 903.3 x 0.005.
    {"dark grey", {0.005f, 0.005f, 0.005f}, {4.5165, 0, 0}, 0.001},
};

TEST(RgbToLab, MatchesPublishedFigures) {
    for (const LabCase& c : kPublished) {
        float px[3] = {c.rgb[0], c.rgb[1], c.rgb[2]};
        float out[3] = {-1, -1, -1};
        ASSERT_EQ(ippiRGBToLab_32f_C3R(px, 12, out, 12, {1, 1}), ippStsNoErr);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(out[k], c.lab[k], c.tolerance) << c.name << " channel " << k;
    }
}

// Greys have Y equal to their component, so L* follows CIE's formula
// directly. The sweep covers both sides of the linear segment and values
// beyond the nominal range; a single-precision L* up to 100 is within 1e-5,
// so 2e-5 catches any cube root off by more than rounding.
TEST(RgbToLab, GreyLightnessFollowsTheCieFormula) {
    std::vector<float> greys;
    for (int i = 0; i <= 2000; ++i) greys.push_back(static_cast<float>(i) / 2000.0f);
    for (float g : {0.008f, 0.00886f, 1.5f, 8.0f, 1e7f, 1e20f}) greys.push_back(g);
    for (float g : greys) {
        float px[3] = {g, g, g}, out[3];
        ASSERT_EQ(ippiRGBToLab_32f_C3R(px, 12, out, 12, {1, 1}), ippStsNoErr);
        const double y = 0.212671 * g + 0.715160 * g + 0.072169 * g;
        const double L = y > 0.008856 ? 116.0 * std::cbrt(y) - 16.0 : 903.3 * y;
        EXPECT_NEAR(out[0], L, 2e-5 * (1 + std::fabs(L))) << g;
    }
}

// A 3 x 2 region inside rows padded to 16 floats: every pixel is converted
// exactly as alone, in place too, and nothing beyond the region is written.
TEST(RgbToLab, RowsStepsAndInPlace) {
    const int stepFloats = 16;
    std::vector<float> src(2 * stepFloats), dst(2 * stepFloats, 7.0f);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<float>((i * 37) % 101) / 100.0f;
    ASSERT_EQ(ippiRGBToLab_32f_C3R(src.data(), stepFloats * 4, dst.data(), stepFloats * 4, {3, 2}),
              ippStsNoErr);
    std::vector<float> inPlace = src;
    ASSERT_EQ(ippiRGBToLab_32f_C3R(inPlace.data(), stepFloats * 4, inPlace.data(), stepFloats * 4,
                                   {3, 2}),
              ippStsNoErr);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            float single[3];
            ippiRGBToLab_32f_C3R(&src[y * stepFloats + 3 * x], 12, single, 12, {1, 1});
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(dst[y * stepFloats + 3 * x + k], single[k]);
                EXPECT_EQ(inPlace[y * stepFloats + 3 * x + k], single[k]);
            }
        }
        for (int i = 9; i < stepFloats; ++i) {
            EXPECT_EQ(dst[y * stepFloats + i], 7.0f);
            EXPECT_EQ(inPlace[y * stepFloats + i], src[y * stepFloats + i]);
        }
    }
}

TEST(RgbToLab, RefusesBadArgumentsWithoutWriting) {
    float px[3] = {1, 0, 0};
    float out[3] = {5, 5, 5};
    EXPECT_LT(ippiRGBToLab_32f_C3R(nullptr, 12, out, 12, {1, 1}), 0);
    EXPECT_LT(ippiRGBToLab_32f_C3R(px, 12, nullptr, 12, {1, 1}), 0);
    EXPECT_LT(ippiRGBToLab_32f_C3R(px, 12, out, 12, {0, 1}), 0);
    EXPECT_LT(ippiRGBToLab_32f_C3R(px, 12, out, 12, {1, -1}), 0);
    EXPECT_LT(ippiRGBToLab_32f_C3R(px, 0, out, 12, {1, 1}), 0);
    EXPECT_LT(ippiRGBToLab_32f_C3R(px, 12, out, 0, {1, 1}), 0);
    for (float v : out) EXPECT_EQ(v, 5.0f);
}

// ---------------------------------------------------------------------------
// Cubic look-up table

// Lagrange polynomial through the given points, evaluated in double: an
// independent form of the interpolation the layer does in Newton form.
double Lagrange(const std::vector<double>& xs, const std::vector<double>& ys, double v) {
    double sum = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
        double term = ys[i];
        for (size_t j = 0; j < xs.size(); ++j)
            if (j != i) term *= (v - xs[j]) / (xs[i] - xs[j]);
        sum += term;
    }
    return sum;
}

// Reference: the four points around v's interval, shifted inwards at the ends.
double ReferenceCubic(const std::vector<float>& levels, const std::vector<float>& values, float v) {
    const int n = static_cast<int>(levels.size());
    int k = 0;
    while (k + 1 < n - 1 && levels[k + 1] <= v) ++k;
    int first = k - 1;
    const int count = n < 4 ? n : 4;
    if (first < 0) first = 0;
    if (first > n - count) first = n - count;
    std::vector<double> xs, ys;
    for (int i = first; i < first + count; ++i) {
        xs.push_back(levels[i]);
        ys.push_back(values[i]);
    }
    return Lagrange(xs, ys, v);
}

std::vector<float> LookUp(const std::vector<float>& samples, const std::vector<float>& levels,
                          const std::vector<float>& values) {
    std::vector<float> out(samples.size(), -99.0f);
    const int w = static_cast<int>(samples.size());
    EXPECT_EQ(ippiLUT_Cubic_32f_C1R(samples.data(), w * 4, out.data(), w * 4, {w, 1}, values.data(),
                                    levels.data(), static_cast<int>(levels.size())),
              ippStsNoErr);
    return out;
}

struct CurveCase {
    const char* name;
    std::vector<float> levels;
    std::vector<float> values;
};

// Samples spread over the curve, its points themselves included. The cubic
// is evaluated in double and rounded once, so 1e-5 relative to the values'
// range (about 1) is far above that rounding and far below any wrong node.
TEST(CubicLut, InterpolatesThroughTheNearestFourPoints) {
    const CurveCase cases[] = {
        {"two points: a line", {0.0f, 1.0f}, {0.2f, 0.8f}},
        {"three points: a parabola", {0.0f, 0.5f, 1.0f}, {0.0f, 0.7f, 0.4f}},
        {"four points", {0.0f, 0.25f, 0.5f, 1.0f}, {0.0f, 0.6f, 0.3f, 1.0f}},
        {"seven uneven points", {0.0f, 0.1f, 0.15f, 0.4f, 0.6f, 0.9f, 1.0f},
         {0.0f, 0.3f, 0.2f, 0.5f, 0.9f, 0.85f, 1.0f}},
    };
    std::vector<float> samples;
    for (int i = 0; i < 100; ++i) samples.push_back(static_cast<float>(i) / 100.0f);
    for (const CurveCase& c : cases) {
        std::vector<float> s = samples;
        s.insert(s.end(), c.levels.begin(), c.levels.end() - 1);
        const std::vector<float> out = LookUp(s, c.levels, c.values);
        for (size_t i = 0; i < s.size(); ++i)
            EXPECT_NEAR(out[i], ReferenceCubic(c.levels, c.values, s[i]), 1e-5)
                << c.name << " at " << s[i];
        for (size_t k = 0; k + 1 < c.levels.size(); ++k)
            EXPECT_NEAR(out[samples.size() + k], c.values[k], 1e-6) << c.name << " point " << k;
    }
}

TEST(CubicLut, CubicDataIsReproducedEverywhere) {
    // Seven samples of f(x) = x^3 - x: every four-point cubic is f itself.
    std::vector<float> levels, values;
    for (int i = 0; i <= 6; ++i) {
        const double x = -1.5 + 0.5 * i;
        levels.push_back(static_cast<float>(x));
        values.push_back(static_cast<float>(x * x * x - x));
    }
    std::vector<float> s;
    for (int i = 0; i < 60; ++i) s.push_back(-1.5f + 0.05f * static_cast<float>(i));
    const std::vector<float> out = LookUp(s, levels, values);
    for (size_t i = 0; i < s.size(); ++i) {
        const double x = s[i];
        EXPECT_NEAR(out[i], x * x * x - x, 1e-5) << x;
    }
}

TEST(CubicLut, SamplesOutsideTheCurvePassUnchanged) {
    const std::vector<float> levels = {0.0f, 0.5f, 1.0f}, values = {1.0f, 0.0f, 1.0f};
    const std::vector<float> s = {-0.5f, -1e-7f, 1.0f, 1.5f, kInf, -kInf};
    const std::vector<float> out = LookUp(s, levels, values);
    for (size_t i = 0; i < s.size(); ++i) EXPECT_EQ(out[i], s[i]);
    const std::vector<float> nan = LookUp({kNaN}, levels, values);
    EXPECT_TRUE(std::isnan(nan[0]));
}

TEST(CubicLut, InPlaceAndPaddedRows) {
    const std::vector<float> levels = {0.0f, 0.3f, 0.6f, 1.0f}, values = {0.0f, 0.5f, 0.4f, 1.0f};
    // 3 x 2 region in rows of 5 floats.
    std::vector<float> img = {0.1f, 0.2f, 0.9f, 8, 8, 0.0f, 0.5f, 0.7f, 8, 8};
    std::vector<float> expected = img;
    for (int i : {0, 1, 2, 5, 6, 7})
        expected[i] = static_cast<float>(ReferenceCubic(levels, values, img[i]));
    ASSERT_EQ(ippiLUT_Cubic_32f_C1R(img.data(), 20, img.data(), 20, {3, 2}, values.data(),
                                    levels.data(), 4),
              ippStsNoErr);
    for (size_t i = 0; i < img.size(); ++i) EXPECT_NEAR(img[i], expected[i], 1e-6) << i;
}

TEST(CubicLut, RefusesBadArgumentsWithoutWriting) {
    const float src[2] = {0.25f, 0.75f};
    float dst[2] = {5, 5};
    const float up[3] = {0, 0.5f, 1}, flat[3] = {0, 0.5f, 0.5f}, down[3] = {1, 0.5f, 0},
                withNaN[3] = {0, kNaN, 1}, values[3] = {0, 1, 0};
    EXPECT_LT(ippiLUT_Cubic_32f_C1R(nullptr, 8, dst, 8, {2, 1}, values, up, 3), 0);
    EXPECT_LT(ippiLUT_Cubic_32f_C1R(src, 8, nullptr, 8, {2, 1}, values, up, 3), 0);
    EXPECT_LT(ippiLUT_Cubic_32f_C1R(src, 8, dst, 8, {2, 1}, nullptr, up, 3), 0);
    EXPECT_LT(ippiLUT_Cubic_32f_C1R(src, 8, dst, 8, {2, 1}, values, nullptr, 3), 0);
    EXPECT_LT(ippiLUT_Cubic_32f_C1R(src, 8, dst, 8, {0, 1}, values, up, 3), 0);
    EXPECT_LT(ippiLUT_Cubic_32f_C1R(src, 0, dst, 8, {2, 1}, values, up, 3), 0);
    EXPECT_LT(ippiLUT_Cubic_32f_C1R(src, 8, dst, 8, {2, 1}, values, up, 1), 0);
    EXPECT_LT(ippiLUT_Cubic_32f_C1R(src, 8, dst, 8, {2, 1}, values, flat, 3), 0);
    EXPECT_LT(ippiLUT_Cubic_32f_C1R(src, 8, dst, 8, {2, 1}, values, down, 3), 0);
    EXPECT_LT(ippiLUT_Cubic_32f_C1R(src, 8, dst, 8, {2, 1}, values, withNaN, 3), 0);
    EXPECT_EQ(dst[0], 5.0f);
    EXPECT_EQ(dst[1], 5.0f);
}

}  // namespace
