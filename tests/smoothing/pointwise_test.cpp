// Per-sample members, thresholds, range stretch and the colour twist of
// ZoImage.
#include <ZoImage.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "image_fixtures.h"

namespace {

using fixtures::At;

// A one-row image holding the given values.
ZoImage Row(const std::vector<float>& values, int planes = 1) {
    // Each of the planes receives the same values in row 0.
    ZoImage image(static_cast<int>(values.size()), 1, planes);
    for (int p = 0; p < planes; ++p)
        for (size_t x = 0; x < values.size(); ++x) At(image, p, static_cast<int>(x), 0) = values[x];
    return image;
}

std::vector<float> Values(ZoImage const& image, int plane = 0) {
    std::vector<float> out;
    for (int x = 0; x < image.width; ++x) out.push_back(At(image, plane, x, 0));
    return out;
}

TEST(ImageThreshold, ClampsPlanesAndLeavesRefusedBoundsAlone) {
    ZoImage tile = Row({-0.25f, 0, 0.5f, 1, 1.75f}, 3);
    // A single bound of 1 clamps all three planes to [0, 1]: -0.25 becomes 0 and 1.75 becomes 1.
    tile.Threshold_I(1.0f);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(Values(tile, p), (std::vector<float>{0, 0, 0.5f, 1, 1}));

    ZoImage negative = Row({-0.25f, 0.5f});
    negative.Threshold_I(-1.0f);  // lower bound 0 above upper bound -1: refused
    EXPECT_EQ(Values(negative), (std::vector<float>{-0.25f, 0.5f}));

    const ZoImage source = Row({0.1f, 0.2f, 0.5f, 0.8f, 0.9f});
    ZoImage mapped;
    // mapped starts empty and takes its result from source; 0.2 and 0.8 equal the bounds and stay.
    mapped.Threshold(source, 0.2f, 0, 0.8f, 1);
    EXPECT_EQ(Values(mapped), (std::vector<float>{0, 0.2f, 0.5f, 0.8f, 1}));
    ZoImage crossed = Row({0.1f, 0.9f});
    // In place with the lower bound 0.8 above the upper 0.2: refused, so both samples stay.
    crossed.Threshold(0.8f, 0, 0.2f, 1);
    EXPECT_EQ(Values(crossed), (std::vector<float>{0.1f, 0.9f}));

    ZoImage lt, gt;
    const ZoImage pair = Row({0.2f, 0.7f});
    // 0.5 is the floor for LT and the ceiling for GT.
    lt.Threshold_LT(pair, 0.5f);
    gt.Threshold_GT(pair, 0.5f);
    EXPECT_EQ(Values(lt), (std::vector<float>{0.5f, 0.7f}));
    EXPECT_EQ(Values(gt), (std::vector<float>{0.2f, 0.5f}));
}

TEST(ImageStretch, MapsByPlaneZerosRangeWithoutClamping) {
    ZoImage image = Row({0.25f, 0.5f, 0.75f, 1.0f});
    // Each sample becomes (v - 0.25) / 0.5 with no clamp, so 1.0 maps to 1.5.
    image.Stretch_Range(0.25f, 0.75f);
    EXPECT_EQ(Values(image), (std::vector<float>{0, 0.5f, 1, 1.5f}));

    ZoImage flat = Row({0.4f, 0.6f});
    flat.Stretch_Range(0.1f, 0.1f);  // the division by zero is refused
    // The subtraction still happens: a zero range leaves every sample shifted down by 0.1 rather
    // than unchanged.
    EXPECT_EQ(Values(flat), (std::vector<float>{0.4f - 0.1f, 0.6f - 0.1f}));

    ZoImage three(3, 1, 3);
    const float planes[3][3] = {{0.2f, 0.4f, 0.6f}, {0.0f, 1.0f, 0.6f}, {0.2f, 0.3f, 0.9f}};
    for (int p = 0; p < 3; ++p)
        for (int x = 0; x < 3; ++x) At(three, p, x, 0) = planes[p][x];
    // Across all planes the extremes would be 0.0 and 1.0; 0.2 and 0.6 are plane 0's, and the
    // stretch below applies that one range to every plane, so plane 1's 1.0 maps to (1.0 - 0.2) /
    // 0.4 = 2.
    EXPECT_EQ(three.Min(), 0.2f);
    EXPECT_EQ(three.Max(), 0.6f);
    three.Stretch_Range();
    const float range = 0.6f - 0.2f;
    for (int p = 0; p < 3; ++p)
        for (int x = 0; x < 3; ++x)
            EXPECT_FLOAT_EQ(At(three, p, x, 0), (planes[p][x] - 0.2f) / range) << p << "," << x;
}

// An image without samples (no planes, or a region of none) has no extremes
// and nothing to stretch.
TEST(ImageStretch, NothingToMeasureOrStretchWithoutSamples) {
    ZoImage parent = Row({0.25f, 0.5f});
    ZoImage none;
    ZoImage noPlanes(4, 3, 0);
    ZoImage noColumns = parent.ROI(1, 0, 0, 1);
    for (ZoImage* image : {&none, &noPlanes, &noColumns}) {
        // Min and Max give NaN when there is no sample to measure.
        EXPECT_TRUE(std::isnan(image->Min()));
        EXPECT_TRUE(std::isnan(image->Max()));
        image->Stretch_Range();
    }
    EXPECT_EQ(none.nPlanes, 0);
    EXPECT_EQ(noPlanes.nPlanes, 0);
    // Stretching the empty view must not have written through it into parent.
    EXPECT_EQ(Values(parent), (std::vector<float>{0.25f, 0.5f}));
}

TEST(ImagePerSample, SourceAndInPlaceForms) {
    const ZoImage source = Row({4.0f, 0.25f, 2.0f});
    ZoImage root;
    root.Sqrt(source);
    EXPECT_EQ(Values(root), (std::vector<float>{2.0f, 0.5f, std::sqrt(2.0f)}));
    ZoImage self = Row({4.0f, 0.25f, 2.0f});
    // Source and target are the same object here, and the result must equal the separate one.
    self.Sqrt(self);
    EXPECT_EQ(Values(self), Values(root));

    ZoImage empty;
    // The in-place form on an image with no planes neither throws nor creates planes.
    EXPECT_NO_THROW(empty.Sqrt());
    EXPECT_EQ(empty.nPlanes, 0);

    ZoImage magnitude;
    magnitude.Abs(Row({-1.5f, 2.0f, -0.0f}));
    EXPECT_EQ(Values(magnitude), (std::vector<float>{1.5f, 2.0f, 0.0f}));
    // -0.0 == 0.0 holds, so signbit checks that Abs gave +0.
    EXPECT_FALSE(std::signbit(At(magnitude, 0, 2, 0)));

    ZoImage logs;
    logs.Log(Row({1.0f, std::exp(2.0f)}));
    EXPECT_EQ(At(logs, 0, 0, 0), 0.0f);
    // exp(2) rounded to float is not exactly e squared, so its logarithm is only near 2.
    EXPECT_NEAR(At(logs, 0, 1, 0), 2.0f, 2.5e-7);
    // Exp of the exact 0 gives exactly 1; the second sample is not checked after the round trip.
    logs.Exp();
    EXPECT_EQ(At(logs, 0, 0, 0), 1.0f);
}

// Identity on all three planes, plus 0.1 added to plane 0 only.
const float kIdentityPlusOffset[3][4] = {{1, 0, 0, 0.1f}, {0, 1, 0, 0}, {0, 0, 1, 0}};
const float kMix[3][4] = {{0.299f, 0.587f, 0.114f, 0}, {-0.169f, -0.331f, 0.5f, 0}, {0.5f, -0.419f, -0.081f, 0}};

// Twist of one pixel in double; a float result of four terms of order one is
// within a few 2^-24 of it.
void ExpectTwisted(ZoImage const& out, ZoImage const& in, const float (&m)[3][4]) {
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            for (int c = 0; c < 3; ++c) {
                const double want = double(m[c][0]) * At(in, 0, x, y) + double(m[c][1]) * At(in, 1, x, y) +
                                    double(m[c][2]) * At(in, 2, x, y) + m[c][3];
                // 4 * 2^-24 is about 2.4e-7, an absolute bound.
                ASSERT_NEAR(At(out, c, x, y), want, 4 * std::ldexp(1.0, -24)) << c << " at " << x << "," << y;
            }
}

TEST(ImageColorTwist, InPlaceEqualsOutOfPlace) {
    ZoImage source(19, 7, 3);
    fixtures::Fill(source);
    ZoImage separate;
    separate.Color_Twist(source, kMix);
    ASSERT_EQ(separate.nPlanes, 3);
    ASSERT_EQ(separate.width, 19);
    ExpectTwisted(separate, source, kMix);

    ZoImage inPlace(19, 7, 3);
    fixtures::Fill(inPlace);
    inPlace.Color_Twist(kMix);
    ZoImage sourceAsTarget(19, 7, 3);
    fixtures::Fill(sourceAsTarget);
    // Passing the target as its own source must give the same bits as the separate target.
    sourceAsTarget.Color_Twist(sourceAsTarget, kMix);
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 19; ++x) {
                ASSERT_TRUE(fixtures::SameBits(At(inPlace, c, x, y), At(separate, c, x, y)));
                ASSERT_TRUE(fixtures::SameBits(At(sourceAsTarget, c, x, y), At(separate, c, x, y)));
            }
}

TEST(ImageColorTwist, OffsetColumnAndUntouchedFourthPlane) {
    ZoImage source(5, 3, 3);
    fixtures::Fill(source);
    ZoImage target(5, 3, 4);
    fixtures::FillConstant(target, -2.0f);
    // The target already has 4 planes; the twist writes planes 0 to 2, so plane 3 keeps -2 and
    // plane 1, an identity row with no offset, equals the source exactly.
    target.Color_Twist(source, kIdentityPlusOffset);
    ExpectTwisted(target, source, kIdentityPlusOffset);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(At(target, 1, x, y), At(source, 1, x, y));
            EXPECT_EQ(At(target, 3, x, y), -2.0f);
        }
}

TEST(ImageColorTwist, ShortTargetGrowsKeepingItsPlane) {
    ZoImage source(6, 4, 3);
    fixtures::Fill(source);
    ZoImage target(6, 4, 1);
    float* const first = target.pPlanes[0];
    target.Color_Twist(source, kMix);
    ASSERT_EQ(target.nPlanes, 3);
    // Growing from 1 to 3 planes keeps the existing plane 0 array at the same address.
    EXPECT_EQ(target.pPlanes[0], first);
    ExpectTwisted(target, source, kMix);
}

// Growth that fails part-way: the target keeps its arrays, planes and count,
// and everything the attempt made is released.
TEST(ImageColorTwist, FailedGrowthLeavesTheTargetAsItWas) {
    ZoImage source(6, 4, 3);
    fixtures::Fill(source);
    // The growth runs with ippTestFailNthAllocation set to 1 and then 2; after each throw the live
    // block count, plane count, array pointer, plane 0 pointer and a sample must match their
    // values from before.
    for (int failing : {1, 2}) {
        ZoImage target(6, 4, 1);
        fixtures::FillConstant(target, 0.5f);
        float** const arrays = target.pPlanes;
        float* const first = target.pPlanes[0];
        const long blocks = ippTestLiveBlocks();
        ippTestFailNthAllocation(failing);
        EXPECT_THROW(target.Color_Twist(source, kMix), NO_MEMORY_ERROR);
        ippTestFailNthAllocation(0);
        EXPECT_EQ(ippTestLiveBlocks(), blocks) << "failing allocation " << failing;
        EXPECT_EQ(target.nPlanes, 1);
        EXPECT_EQ(target.pPlanes, arrays);
        EXPECT_EQ(target.pPlanes[0], first);
        EXPECT_EQ(At(target, 0, 3, 2), 0.5f);
    }
}

// A one-plane view cannot take planes: the viewed image's arrays stay as they
// are, its plane 1 is not written, and the view's own plane gets its share.
TEST(ImageColorTwist, ShortViewKeepsItsArraysAndLeaksNothing) {
    ZoImage source(6, 4, 3);
    fixtures::Fill(source);
    ZoImage owner(6, 4, 2);
    fixtures::FillConstant(owner, -1.0f);
    float** const arrays = owner.pPlanes;
    const long blocks = ippTestLiveBlocks();
    {
        // view shares owner's plane 0; after the twist and the view's destruction, owner must hold
        // plane 0 of the full twist, keep plane 1 at -1, and the live block count must be back
        // where it was.
        ZoImage view = owner.Plane(0);
        view.Color_Twist(source, kMix);
        EXPECT_EQ(view.nPlanes, 1);
    }
    EXPECT_EQ(ippTestLiveBlocks(), blocks);
    EXPECT_EQ(owner.pPlanes, arrays);
    // expected starts empty and grows to the full three-plane twist, giving the reference for
    // plane 0.
    ZoImage expected;
    expected.Color_Twist(source, kMix);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            EXPECT_TRUE(fixtures::SameBits(At(owner, 0, x, y), At(expected, 0, x, y)));
            EXPECT_EQ(At(owner, 1, x, y), -1.0f);
        }
}

TEST(ImageColorTwist, EmptyImagesStayEmpty) {
    ZoImage empty;
    // Both forms on an image with no planes return without throwing and add no planes.
    EXPECT_NO_THROW(empty.Color_Twist(kMix));
    EXPECT_NO_THROW(empty.Color_Twist(empty, kMix));
    EXPECT_EQ(empty.nPlanes, 0);
}

}  // namespace
