// Images whose planes have different row steps: a wrapper of a caller's
// buffer grown by Expend keeps the caller's packed rows in its first plane
// and gets the library's padded rows in the planes it adds. Every member must
// reach each plane's rows through that plane's own step.
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>

#include "SourceMembers.h"

namespace {

using namespace image_testing;

constexpr int kWidth = 5, kHeight = 6;

// A three-plane image: the caller's plane 0 (step 4 x width) and two planes
// of the library's own step.
class GrownWrapper {
public:
    GrownWrapper() : buffer_(kWidth * kHeight), image_(buffer_.data(), IppiSize{kWidth, kHeight}, 1) {
        ZoImage three(kWidth, kHeight, 3);
        image_.Expend(three);
    }
    ZoImage& operator*() { return image_; }
    float CallersSample(int x, int y) const { return buffer_[y * kWidth + x]; }

private:
    std::vector<float> buffer_;
    ZoImage image_;
};

TEST(MixedSteps, TheFixtureHasPlanesOfDifferentSteps) {
    GrownWrapper image;
    ASSERT_EQ((*image).nPlanes, 3);
    EXPECT_EQ((*image).pSteps[0], 4 * kWidth);
    EXPECT_NE((*image).pSteps[1], (*image).pSteps[0]);
    EXPECT_NE((*image).pSteps[2], (*image).pSteps[0]);
}

TEST(MixedSteps, RegionViewStartsEveryPlaneAtItsOwnRow) {
    GrownWrapper image;
    Fill(*image, Numbered);
    struct Region {
        int x, y, w, h;
    };
    for (Region r : {Region{1, 2, 3, 4}, Region{0, 5, 5, 1}, Region{4, 0, 1, 6}, Region{2, 3, 2, 2}}) {
        SCOPED_TRACE(::testing::Message() << "ROI(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")");
        ZoImage roi = (*image).ROI(r.x, r.y, r.w, r.h);
        ASSERT_EQ(roi.width, r.w);
        ASSERT_EQ(roi.height, r.h);
        for (int p = 0; p < 3; ++p)
            for (int j = 0; j < r.h; ++j)
                for (int i = 0; i < r.w; ++i) ASSERT_EQ(SampleOf(roi, p, i, j), Numbered(p, r.x + i, r.y + j));
    }
}

TEST(MixedSteps, BandViewStartsEveryPlaneAtItsOwnRow) {
    GrownWrapper image;
    Fill(*image, Numbered);
    const int firstRows[] = {0, 4};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        ZoImage band;
        band.Block(*image, {kWidth, 4}, k, 2, 0);
        for (int p = 0; p < 3; ++p)
            for (int j = 0; j < band.height; ++j)
                for (int i = 0; i < kWidth; ++i) ASSERT_EQ(SampleOf(band, p, i, j), Numbered(p, i, firstRows[k] + j));
    }
}

TEST(MixedSteps, AtReadsEveryPlaneThroughItsOwnStep) {
    GrownWrapper image;
    Fill(*image, Numbered);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) ASSERT_EQ((*image).At(p, x, y), Numbered(p, x, y));
    EXPECT_EQ((*image).At(0, 3, 4), image.CallersSample(3, 4));
}

TEST(MixedSteps, PackedCopyTakesEveryPlanesOwnRows) {
    GrownWrapper image;
    Fill(*image, Numbered);
    std::vector<float> packed(3 * kWidth * kHeight, -1.0f);
    (*image).CopyToMatlab(packed.data());
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                ASSERT_EQ(packed[(std::size_t)p * kWidth * kHeight + y * kWidth + x], Numbered(p, x, y));
}

// out_c = m[c][0] s0 + m[c][1] s1 + m[c][2] s2 + m[c][3], rounded to float
// after every operation in that order, as the colour twist computes it.
float Twisted(float const (&m)[3][4], int c, float s0, float s1, float s2) {
    float v = m[c][0] * s0;
    v = v + m[c][1] * s1;
    v = v + m[c][2] * s2;
    return v + m[c][3];
}

enum class Uses { AsSource, AsTarget, AsBoth };

TEST(MixedSteps, ColourTwistReadsAndWritesEveryPlaneThroughItsOwnStep) {
    for (Uses use : {Uses::AsSource, Uses::AsTarget, Uses::AsBoth}) {
        SCOPED_TRACE(static_cast<int>(use));
        GrownWrapper mixed;
        ZoImage uniform(kWidth, kHeight, 3);
        Fill(*mixed, use == Uses::AsTarget ? TargetValue : SourceValue);
        Fill(uniform, use == Uses::AsTarget ? SourceValue : TargetValue);
        ZoImage& source = use == Uses::AsTarget ? uniform : *mixed;
        ZoImage& target = use == Uses::AsSource ? uniform : *mixed;
        target.Color_Twist(source, kTwist);
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const float want = Twisted(kTwist, c, SourceValue(0, x, y), SourceValue(1, x, y), SourceValue(2, x, y));
                    ASSERT_EQ(Bits(SampleOf(target, c, x, y)), Bits(want)) << "plane " << c << " (" << x << ", " << y << ")";
                }
    }
}

}  // namespace
