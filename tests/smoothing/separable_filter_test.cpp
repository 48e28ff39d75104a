// The separable filter against a plain double-precision 2-D convolution.
#include <Kernel.h>
#include <ZoImage.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "image_fixtures.h"

namespace {

using fixtures::At;

// destination(x, y) = sum over e, d of t(e) t(d) source(clamp(x + d), clamp(y + e)).
double ClampedConvolution(ZoImage const& source, int plane, const Kernel& k, int x, int y) {
    const int r = k.radius;
    double sum = 0;
    for (int e = -r; e <= r; ++e) {
        const int sy = std::clamp(y + e, 0, source.height - 1);
        for (int d = -r; d <= r; ++d) {
            const int sx = std::clamp(x + d, 0, source.width - 1);
            sum += double(k.pTaps[r + e]) * double(k.pTaps[r + d]) * At(source, plane, sx, sy);
        }
    }
    return sum;
}

// Each pass sums n = 2r + 1 float products of taps (summing to 1, all >= 0)
// and samples in [0, 1): the classic bound for recursive summation gives at
// most n * 2^-24 absolute per pass, and the row pass's error passes through
// the column pass with gain 1. (2n + 2) * 2^-24 covers both plus the
// roundings of the taps' products.
double Tolerance(const Kernel& k) { return (2.0 * k.size + 2.0) * std::ldexp(1.0, -24); }

struct Case {
    int width, height, planes;
    Kernel::KERNEL_TYPE type;
    int radius, sigma;
};

std::string Name(const ::testing::TestParamInfo<Case>& info) {
    const Case& c = info.param;
    return std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.planes) +
           (c.type == Kernel::ATROUS ? "_atrous" : "_gauss") + std::to_string(c.radius);
}

// Odd sizes; images smaller than the kernel's reach in one or both directions.
const Case kCases[] = {
    {5, 3, 1, Kernel::ATROUS, 16, 0},   {5, 3, 1, Kernel::ATROUS, 1, 0},
    {37, 23, 3, Kernel::ATROUS, 4, 0},  {23, 37, 2, Kernel::ATROUS, 8, 0},
    {1, 7, 1, Kernel::ATROUS, 2, 0},    {9, 1, 1, Kernel::ATROUS, 2, 0},
    {31, 17, 1, Kernel::GAUSSIAN, 4, 1}, {13, 29, 1, Kernel::GAUSSIAN, 14, 4},
};

class FilterWithPad : public ::testing::TestWithParam<Case> {};

TEST_P(FilterWithPad, MatchesClampedConvolution) {
    const Case c = GetParam();
    const Kernel k(c.type, c.radius, c.sigma);
    ZoImage source(c.width, c.height, c.planes);
    fixtures::Fill(source);
    ZoImage destination;
    destination.Filter_With_Pad(source, k);
    ASSERT_EQ(destination.nPlanes, c.planes);
    ASSERT_EQ(destination.width, c.width);
    ASSERT_EQ(destination.height, c.height);
    for (int p = 0; p < c.planes; ++p)
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_NEAR(At(destination, p, x, y), ClampedConvolution(source, p, k, x, y), Tolerance(k))
                    << "plane " << p << " at " << x << "," << y;
}

// Source and destination as section views of larger images: their rows are
// shorter than their steps, and the samples around them must stay as they are.
TEST_P(FilterWithPad, WorksOnViewsWithWideRowSteps) {
    const Case c = GetParam();
    const Kernel k(c.type, c.radius, c.sigma);
    ZoImage big(c.width + 10, c.height + 6, c.planes);
    fixtures::Fill(big);
    ZoImage outer(c.width + 8, c.height + 4, c.planes);
    fixtures::FillConstant(outer, -3.0f);
    {
        const ZoImage source = big.Sub_Section(5, 3);
        ZoImage destination = outer.Sub_Section(4, 2);
        destination.Filter_With_Pad(source, k);
        for (int p = 0; p < c.planes; ++p)
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x)
                    ASSERT_NEAR(At(destination, p, x, y), ClampedConvolution(source, p, k, x, y), Tolerance(k));
    }
    for (int p = 0; p < c.planes; ++p)
        for (int y = 0; y < outer.height; ++y)
            for (int x = 0; x < outer.width; ++x) {
                const bool inside = x >= 4 && x < 4 + c.width && y >= 2 && y < 2 + c.height;
                if (!inside) {
                    ASSERT_EQ(At(outer, p, x, y), -3.0f) << "wrote outside the view at " << x << "," << y;
                }
            }
}

// The source is its own destination: each plane is copied into the padded
// image before it is overwritten, so the result is the same bit for bit.
TEST_P(FilterWithPad, InPlaceEqualsOutOfPlace) {
    const Case c = GetParam();
    const Kernel k(c.type, c.radius, c.sigma);
    ZoImage image(c.width, c.height, c.planes);
    fixtures::Fill(image);
    ZoImage separate;
    separate.Filter_With_Pad(image, k);
    image.Filter_With_Pad(image, k);
    for (int p = 0; p < c.planes; ++p)
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_TRUE(fixtures::SameBits(At(image, p, x, y), At(separate, p, x, y)));
}

INSTANTIATE_TEST_SUITE_P(Sizes, FilterWithPad, ::testing::ValuesIn(kCases), Name);

TEST(FilterWithPadEdges, ConstantStaysConstantAndACornerKeepsThreeQuarters) {
    const Kernel k(Kernel::ATROUS, 1, 0);
    ZoImage flat(6, 5, 1);
    fixtures::FillConstant(flat, 0.7f);
    ZoImage out;
    out.Filter_With_Pad(flat, k);
    // Taps 0.25, 0.5, 0.25 sum exactly; 0.7 * each tap rounds, so allow 2 ulps.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) ASSERT_NEAR(At(out, 0, x, y), 0.7f, 2 * std::ldexp(0.7, -24));

    // The replicated neighbour adds its weight to the corner's own: 0.75 per axis.
    ZoImage spot(6, 5, 1);
    fixtures::FillConstant(spot, 0.0f);
    At(spot, 0, 0, 0) = 1.0f;
    ZoImage blurred(6, 5, 1);  // a destination that has planes keeps them
    float* const plane = blurred.pPlanes[0];
    blurred.Filter_With_Pad(spot, k);
    EXPECT_EQ(blurred.pPlanes[0], plane);
    EXPECT_EQ(At(blurred, 0, 0, 0), 0.5625f);
    EXPECT_EQ(At(blurred, 0, 1, 0), 0.1875f);
    EXPECT_EQ(At(blurred, 0, 1, 1), 0.0625f);
    EXPECT_EQ(At(blurred, 0, 2, 0), 0.0f);
}

// Caller taps that are not symmetric show the orientation: the filters
// convolve, so tap 0 weighs the sample one radius ahead, in both directions.
TEST(FilterWithPadEdges, CallerTapsConvolve) {
    float taps[3] = {1, 0, 0};
    const Kernel shift(taps, 1);
    ZoImage source(5, 4, 1);
    fixtures::Fill(source);
    ZoImage out;
    out.Filter_With_Pad(source, shift);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            ASSERT_EQ(At(out, 0, x, y), At(source, 0, std::min(x + 1, 4), std::min(y + 1, 3))) << x << "," << y;
    EXPECT_EQ(taps[0], 1);  // the kernel neither copied nor changed them
}

TEST(FilterWithPadEdges, EmptyImagesStayEmpty) {
    const Kernel k(Kernel::ATROUS, 0, 0);
    ZoImage empty, target;
    EXPECT_NO_THROW(target.Filter_With_Pad(empty, k));
    EXPECT_NO_THROW(target.Filter(empty, k, 0));
    EXPECT_NO_THROW(target.Gaussian_IIR_Blur(empty, 4.0));
    EXPECT_EQ(target.nPlanes, 0);
}

// A source that carries a true border of 16 samples: the destination is its
// interior, convolved with the border's real values (no clamping needed).
TEST(FilterWithBorder, ReadsTheTrueBorder) {
    const int pad = 16;
    struct Case {
        int radius;
    } cases[] = {{1}, {16}};
    for (const Case& c : cases) {
        const Kernel k(Kernel::ATROUS, c.radius, 0);
        ZoImage source(9 + 2 * pad, 7 + 2 * pad, 2);
        fixtures::Fill(source);
        ZoImage destination;
        destination.Filter(source, k, pad);
        ASSERT_EQ(destination.width, 9);
        ASSERT_EQ(destination.height, 7);
        ASSERT_EQ(destination.nPlanes, 2);
        for (int p = 0; p < 2; ++p)
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 9; ++x)
                    ASSERT_NEAR(At(destination, p, x, y), ClampedConvolution(source, p, k, x + pad, y + pad),
                                Tolerance(k))
                        << "radius " << c.radius << " at " << x << "," << y;
    }
}

}  // namespace
