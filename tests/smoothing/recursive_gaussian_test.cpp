// The recursive Gaussian against an independent double-precision reference,
// the published coefficients and impulse figures.
#include <RecursiveGaussian.h>
#include <ZoImage.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "image_fixtures.h"

namespace {

using fixtures::At;

// Young and van Vliet's recursion coefficients, worked out here from their
// paper's formulas, independently of the library.
struct Recursion {
    double a1, a2, a3, B;
    explicit Recursion(double sigma) {
        const double q = sigma <= 2.5 ? 3.97156 - 4.14554 * std::sqrt(1 - 0.26891 * sigma)
                                      : 0.98711 * sigma - 0.9633;
        const double b0 = 1.57825 + 2.44413 * q + 1.4281 * q * q + 0.422205 * q * q * q;
        const double b1 = 2.44413 * q + 2.85619 * q * q + 1.26661 * q * q * q;
        const double b2 = -1.4281 * q * q - 1.26661 * q * q * q;
        const double b3 = 0.422205 * q * q * q;
        a1 = b1 / b0;
        a2 = b2 / b0;
        a3 = b3 / b0;
        B = 1 - (b1 + b2 + b3) / b0;
    }
};

// One line blurred in double with no boundary step: the line is padded with
// `pad` copies of each edge sample, the forward recursion starts from rest,
// the backward one too, and only the original samples are kept. The start-up
// transients die out long before they reach the original samples.
std::vector<double> ReferenceLine(const std::vector<double>& line, const Recursion& r, int pad) {
    const int n = static_cast<int>(line.size());
    const int total = n + 2 * pad;
    std::vector<double> w(total), y(total);
    for (int i = 0; i < total; ++i) {
        const double x = line[std::clamp(i - pad, 0, n - 1)];
        w[i] = x + (i >= 1 ? r.a1 * w[i - 1] : 0) + (i >= 2 ? r.a2 * w[i - 2] : 0) +
               (i >= 3 ? r.a3 * w[i - 3] : 0);
    }
    for (int i = total - 1; i >= 0; --i)
        y[i] = r.B * r.B * w[i] + (i + 1 < total ? r.a1 * y[i + 1] : 0) +
               (i + 2 < total ? r.a2 * y[i + 2] : 0) + (i + 3 < total ? r.a3 * y[i + 3] : 0);
    return std::vector<double>(y.begin() + pad, y.begin() + pad + n);
}

// Rows, then columns, in double.
std::vector<double> ReferenceBlur(std::vector<double> plane, int width, int height, double sigma) {
    const Recursion r(sigma);
    // The slowest pole of the recursion decays by about e per 0.9 * sigma
    // samples; 40 sigma of padding leaves transients below 1e-17.
    const int pad = static_cast<int>(40 * sigma) + 64;
    for (int y = 0; y < height; ++y) {
        std::vector<double> line(plane.begin() + static_cast<long>(y) * width,
                                 plane.begin() + static_cast<long>(y + 1) * width);
        const auto out = ReferenceLine(line, r, pad);
        std::copy(out.begin(), out.end(), plane.begin() + static_cast<long>(y) * width);
    }
    for (int x = 0; x < width; ++x) {
        std::vector<double> line(height);
        for (int y = 0; y < height; ++y) line[y] = plane[static_cast<size_t>(y) * width + x];
        const auto out = ReferenceLine(line, r, pad);
        for (int y = 0; y < height; ++y) plane[static_cast<size_t>(y) * width + x] = out[y];
    }
    return plane;
}

// Error budget for samples in [0, 1), from the float storage of the forward
// pass. Between the two recursions a row holds the forward result in float:
// about 1/B times the signal, each value off by up to 2^-24 of itself.
// - Inside the row the backward recursion weighs those values with B^2 times
//   a response whose absolute sum is at most 1.02 / B: about one 2^-24 of the
//   signal reaches the output, and the output's own rounding half of that.
// - At the row's end the boundary step takes the last three forward values
//   minus their steady state, multiplies them by M and then by B^2: their
//   rounding reaches the backward start scaled by B * (largest row sum of |M|),
//   the boundary gain g (worked out from the coefficients: 0.79 for sigma 1,
//   1.95 for 2.5, 4.98 for 4, 97.6 for 16, 1660 for 64, 6631 for 128). The
//   backward recursion carries that start into the row with a gain below 2.
// Per direction (g * 2 + 2) * 2^-24; the row pass's error goes through the
// column pass with gain about 1, so two directions double it. Faults such as
// a wrong boundary matrix or swapped width and height give errors of 1e-2.
double Tolerance(double sigma) {
    struct Gain {
        double sigma, g;
    } const gains[] = {{1, 0.79}, {2.5, 1.95}, {4, 4.98}, {16, 97.6}, {64, 1660}, {128, 6631}};
    for (const Gain& gain : gains)
        if (gain.sigma == sigma) return 2 * (2 * gain.g + 2) * std::ldexp(1.0, -24);
    ADD_FAILURE() << "no error budget for sigma " << sigma;
    return 0;
}

struct Case {
    int width, height;
    double sigma;
};

class GaussianBlur : public ::testing::TestWithParam<Case> {};

TEST_P(GaussianBlur, MatchesPaddedDoubleRecursion) {
    const Case c = GetParam();
    // Each plane is a section of a wider image: its row step is wider than
    // its rows.
    ZoImage big(c.width + 4, c.height + 2, 2);
    fixtures::Fill(big);
    const ZoImage source = big.Sub_Section(2, 1);
    ZoImage blurred;
    blurred.Gaussian_IIR_Blur(source, c.sigma);
    ASSERT_EQ(blurred.width, c.width);
    ASSERT_EQ(blurred.height, c.height);
    ASSERT_EQ(blurred.nPlanes, 2);
    for (int p = 0; p < 2; ++p) {
        const auto want = ReferenceBlur(fixtures::Plane(source, p), c.width, c.height, c.sigma);
        double worst = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                worst = std::max(worst, std::abs(At(blurred, p, x, y) - want[static_cast<size_t>(y) * c.width + x]));
        EXPECT_LE(worst, Tolerance(c.sigma)) << "plane " << p;
    }
}

// Non-square images throughout, so that a swapped width and height shows;
// images narrower than sigma lean entirely on the boundary step; rows of one
// and two samples take the meaning of an endless edge extension.
const Case kCases[] = {
    {41, 29, 1},  {29, 41, 4},  {53, 35, 16}, {35, 53, 64}, {47, 31, 128},
    {3, 9, 4},    {9, 3, 128},  {2, 7, 4},    {7, 2, 16},   {1, 5, 4},
    {5, 1, 64},   {2, 2, 1},    {1, 1, 16},   {300, 3, 2.5},
};

INSTANTIATE_TEST_SUITE_P(Sizes, GaussianBlur, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             const Case& c = info.param;
                             return std::to_string(c.width) + "x" + std::to_string(c.height) + "_sigma" +
                                    std::to_string(static_cast<int>(c.sigma * 10));
                         });

// The steady states at both ends are exact for a constant, so only the last
// bit may move.
TEST(GaussianBlurConstant, ComesBackConstantToTheLastBit) {
    for (double sigma : {1.0, 4.0, 16.0, 64.0, 128.0}) {
        for (int size : {3, 4, 17}) {
            for (float v : {0.3f, 1.0f}) {
                ZoImage flat(size, size + 2, 1);
                fixtures::FillConstant(flat, v);
                ZoImage out;
                out.Gaussian_IIR_Blur(flat, sigma);
                for (int y = 0; y < out.height; ++y)
                    for (int x = 0; x < out.width; ++x) {
                        const float got = At(out, 0, x, y);
                        ASSERT_TRUE(got >= std::nextafter(v, 0.0f) && got <= std::nextafter(v, 2.0f))
                            << "sigma " << sigma << " size " << size << " value " << v << " gave " << got;
                    }
            }
        }
    }
}

TEST(GaussianBlurTarget, KeepsItsPlanesAndProcessesOnlyThem) {
    ZoImage source(12, 9, 3);
    fixtures::Fill(source);
    ZoImage target(12, 9, 1);
    float* const plane = target.pPlanes[0];
    target.Gaussian_IIR_Blur(source, 4.0);
    EXPECT_EQ(target.nPlanes, 1);
    EXPECT_EQ(target.pPlanes[0], plane);
    const auto want = ReferenceBlur(fixtures::Plane(source, 0), 12, 9, 4.0);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x) ASSERT_NEAR(At(target, 0, x, y), want[static_cast<size_t>(y) * 12 + x], Tolerance(4));

    // The source may be the target itself.
    ZoImage self(12, 9, 1);
    fixtures::Fill(self);
    self.Gaussian_IIR_Blur(self, 4.0);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x) ASSERT_NEAR(At(self, 0, x, y), want[static_cast<size_t>(y) * 12 + x], Tolerance(4));
}

// The figures published with the method: an impulse on a long row keeps unit
// sum and spreads with the given peak and standard deviation. The line is
// repeated on three rows so that the column pass sees constants.
TEST(GaussianBlurImpulse, PeakAndSpreadAsPublished) {
    struct Case {
        double sigma, peak, peakTolerance, spread, spreadTolerance;
    } cases[] = {
        {1, 0.4015, 0.00005, 1.24, 0.005},
        {4, 0.1000, 0.00005, 4.44, 0.005},
        {16, 0.02499, 0.000005, 17.43, 0.005},
    };
    const int n = 1001, centre = 500;
    for (const Case& c : cases) {
        ZoImage line(n, 3, 1);
        fixtures::FillConstant(line, 0.0f);
        for (int y = 0; y < 3; ++y) At(line, 0, centre, y) = 1.0f;
        ZoImage out;
        out.Gaussian_IIR_Blur(line, c.sigma);
        double sum = 0, second = 0, peak = 0;
        for (int x = 0; x < n; ++x) {
            const double v = At(out, 0, x, 1);
            sum += v;
            second += v * (x - centre) * (x - centre);
            peak = std::max(peak, v);
        }
        EXPECT_NEAR(sum, 1.0, 1e-5) << c.sigma;
        EXPECT_NEAR(peak, c.peak, c.peakTolerance) << c.sigma;
        EXPECT_NEAR(std::sqrt(second / sum), c.spread, c.spreadTolerance) << c.sigma;
        EXPECT_EQ(peak, At(out, 0, centre, 1));
    }
}

TEST(GaussianBlurCoefficients, AsPublished) {
    struct Case {
        double sigma, q, a1, a2, a3, B;
    } cases[] = {
        {1, 0.426966, 0.570436, -0.123131, 0.0112736, 0.541422},
        {4, 2.98514, 2.023703, -1.413860, 0.342083, 0.0480744},
    };
    for (const Case& c : cases) {
        const RecursiveGaussianCoefficients k(c.sigma);
        // The published figures carry six or seven significant digits.
        EXPECT_NEAR(k.q, c.q, 5e-6);
        EXPECT_NEAR(k.a1, c.a1, 5e-6);
        EXPECT_NEAR(k.a2, c.a2, 5e-6);
        EXPECT_NEAR(k.a3, c.a3, 5e-7);
        EXPECT_NEAR(k.B, c.B, 5e-7);
        EXPECT_EQ(k.forwardTaps[0], 1.0);
        EXPECT_EQ(k.forwardTaps[5], -k.a1);
        EXPECT_EQ(k.backwardTaps[0], k.B * k.B);
        EXPECT_NEAR(1 - k.S, k.B, 1e-12);
    }
    // sigma 2.5 still takes the square-root branch; q jumps just above it.
    EXPECT_NEAR(RecursiveGaussianCoefficients(2.5).q, 1.598351, 5e-6);
    EXPECT_NEAR(RecursiveGaussianCoefficients(std::nextafter(2.5, 3.0)).q, 1.504475, 5e-6);
}

}  // namespace
