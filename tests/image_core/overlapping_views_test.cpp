// Members whose target and source are region views of one image, the target a
// few rows or columns away from the source, so that the two share samples at
// different positions. Each member must give what it gives from a separate
// copy of the source, bit for bit, and change no sample of the image outside
// the target. The image's planes are heap blocks of exactly their samples, so
// AddressSanitizer reports any access outside them.
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "SourceMembers.h"

namespace {

using namespace image_testing;

constexpr int kPlanes = 3, kWidth = 9, kHeight = 7;
constexpr int kRoom = 4;  // samples around the source on every side, for the target to move into

struct Offset {
    const char* name;
    int dx, dy;  // the target's first sample, from the source's (or from its frame's inside)
};

const Offset kOffsets[] = {
    {"SameSamples", 0, 0},     {"OneRowDown", 0, 1},       {"OneRowUp", 0, -1},
    {"ThreeRowsDown", 0, 3},   {"ThreeRowsUp", 0, -3},     {"OneColumnRight", 1, 0},
    {"OneColumnLeft", -1, 0},  {"TwoColumnsRight", 2, 0},  {"TwoColumnsLeft", -2, 0},
    {"DownAndRight", 1, 2},    {"UpAndLeft", -2, -1},      {"UpAndRight", 3, -2},
    {"DownAndLeft", -3, 1},
};

float kLevels[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
float kValues[] = {0.0f, 0.1f, 0.4f, 0.8f, 1.0f};
float kLabReference[] = {50.0f, 0.2f, -0.1f};
float kLabWeights[] = {1.0f, 0.5f, 2.0f};

// Members beyond the shared table: the arithmetic in its lazy and in-place
// forms, and members that already read their source aside (Lab, blends, the
// colour difference, the look-up), which must stay right.
const Member kMoreMembers[] = {
    {"ScalarSum", Reach::SourceRegion, [](ZoImage& t, ZoImage const& s) { t = s + 1.0f; }},
    {"Negation", Reach::SourceRegion, [](ZoImage& t, ZoImage const& s) { t = -s; }},
    {"ProductWithItself", Reach::SourceRegion, [](ZoImage& t, ZoImage const& s) { t = s * s; }},
    {"RightOperandOverlaps", Reach::SourceRegion,
     [](ZoImage& t, ZoImage const& s) {
         ZoImage half;
         half = s * 0.5f;
         t = half - s;
     }},
    {"SubtractInPlace", Reach::SourceRegion, [](ZoImage& t, ZoImage const& s) { t -= s; }},
    {"MultiplyInPlace", Reach::SourceRegion, [](ZoImage& t, ZoImage const& s) { t *= s; }},
    {"DivideInPlace", Reach::SourceRegion, [](ZoImage& t, ZoImage const& s) { t /= s; }},
    {"WeighByOnePlane", Reach::SourceRegion, [](ZoImage& t, ZoImage const& s) { t *= s.Plane(1); }},
    {"CubicLookUp", Reach::SourceRegion,
     [](ZoImage& t, ZoImage const& s) { t.ApplyLut(const_cast<ZoImage&>(s), kLevels, kValues, 5); }},
    {"Lab", Reach::SourceRegion, [](ZoImage& t, ZoImage const& s) { t.Convert_RGB_to_LAB(s); }},
    {"Blend", Reach::SourceRegion, [](ZoImage& t, ZoImage const& s) { t = s.Blend_R(s, 0.3f); }},
    {"OverlayBlend", Reach::SourceRegion, [](ZoImage& t, ZoImage const& s) { t = s.OverlayBlend_R(s); }},
    {"ColourDifference", Reach::SourceRegion,
     [](ZoImage& t, ZoImage const& s) { t.Delta_E(s, kLabReference, kLabWeights); }},
};

std::vector<Member> AllMembers() {
    std::vector<Member> all(std::begin(kMembers), std::end(kMembers));
    all.insert(all.end(), std::begin(kMoreMembers), std::end(kMoreMembers));
    return all;
}

class OverlappingViews : public ::testing::TestWithParam<std::tuple<Member, Offset>> {};

TEST_P(OverlappingViews, GiveWhatTheyGiveFromASeparateSource) {
    const Member& member = std::get<0>(GetParam());
    const Offset& offset = std::get<1>(GetParam());
    const int m = member.margin;
    const Shape wholeShape{kPlanes, kWidth + 2 * kRoom, kHeight + 2 * kRoom};
    const int tx = kRoom + m + offset.dx, ty = kRoom + m + offset.dy;
    const int tw = kWidth - 2 * m, th = kHeight - 2 * m;

    TightImage whole(wholeShape), before(wholeShape);
    Fill(*whole, SourceValue);
    CopySamples(*whole, *before);
    ZoImage source = (*whole).ROI(kRoom, kRoom, kWidth, kHeight);
    ZoImage target = (*whole).ROI(tx, ty, tw, th);

    // The same member on a separate source and a separate target that holds
    // what the overlapping target holds before the call.
    TightImage separateSource(Shape{kPlanes, kWidth, kHeight}), expected(Shape{kPlanes, tw, th});
    CopySamples(source, *separateSource);
    CopySamples(target, *expected);
    member.apply(*expected, *separateSource);

    member.apply(target, source);

    for (int p = 0; p < kPlanes; ++p)
        for (int y = 0; y < wholeShape.height; ++y)
            for (int x = 0; x < wholeShape.width; ++x) {
                const bool inTarget = x >= tx && x < tx + tw && y >= ty && y < ty + th;
                const float want = inTarget ? SampleOf(*expected, p, x - tx, y - ty) : SampleOf(*before, p, x, y);
                ASSERT_EQ(Bits(SampleOf(*whole, p, x, y)), Bits(want))
                    << "plane " << p << " (" << x << ", " << y << ") " << (inTarget ? "in" : "outside")
                    << " the target: " << SampleOf(*whole, p, x, y) << " instead of " << want;
            }
}

std::string CaseName(::testing::TestParamInfo<std::tuple<Member, Offset>> const& info) {
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Members, OverlappingViews,
                         ::testing::Combine(::testing::ValuesIn(AllMembers()), ::testing::ValuesIn(kOffsets)),
                         CaseName);

// A separable filter whose frame is narrower than its kernel reads the rows
// beyond its source (memory the caller vouches for: here the image around
// it). A source read from a copy must carry that much more.
class FilterBeyondItsSource : public ::testing::TestWithParam<Offset> {};

TEST_P(FilterBeyondItsSource, GivesWhatItGivesFromASeparateSource) {
    const Offset& offset = GetParam();
    const int pad = 1, beyond = kAtrous2.radius - pad;
    const Shape wholeShape{kPlanes, kWidth + 2 * kRoom, kHeight + 2 * kRoom};
    const int tx = kRoom + pad + offset.dx, ty = kRoom + pad + offset.dy;
    const int tw = kWidth - 2 * pad, th = kHeight - 2 * pad;

    TightImage whole(wholeShape), before(wholeShape);
    Fill(*whole, SourceValue);
    CopySamples(*whole, *before);
    ZoImage source = (*whole).ROI(kRoom, kRoom, kWidth, kHeight);
    ZoImage target = (*whole).ROI(tx, ty, tw, th);

    TightImage separate(Shape{kPlanes, kWidth + 2 * beyond, kHeight + 2 * beyond}), expected(Shape{kPlanes, tw, th});
    CopySamples((*whole).ROI(kRoom - beyond, kRoom - beyond, kWidth + 2 * beyond, kHeight + 2 * beyond), *separate);
    CopySamples(target, *expected);
    (*expected).Filter((*separate).Sub_Section(beyond), kAtrous2, pad);

    target.Filter(source, kAtrous2, pad);

    for (int p = 0; p < kPlanes; ++p)
        for (int y = 0; y < wholeShape.height; ++y)
            for (int x = 0; x < wholeShape.width; ++x) {
                const bool inTarget = x >= tx && x < tx + tw && y >= ty && y < ty + th;
                const float want = inTarget ? SampleOf(*expected, p, x - tx, y - ty) : SampleOf(*before, p, x, y);
                ASSERT_EQ(Bits(SampleOf(*whole, p, x, y)), Bits(want)) << "plane " << p << " (" << x << ", " << y << ")";
            }
}

INSTANTIATE_TEST_SUITE_P(Offsets, FilterBeyondItsSource, ::testing::ValuesIn(kOffsets),
                         [](::testing::TestParamInfo<Offset> const& info) { return std::string(info.param.name); });

// The per-sample members and the arithmetic with the image itself as source
// (in place, as a run works) take no copy: with every plane allocation made
// to fail, they still give what they give from a separate source.
TEST(SameImageAsSource, WorksInPlaceWithoutACopy) {
    const std::set<std::string> perSample = {
        "Copy",      "ScaledCopy",   "AddInPlace", "Sqrt",         "Log",          "Abs",
        "Threshold", "Threshold_LT", "Threshold_GT", "ColorTwist", "ScalarSum",    "Negation",
        "ProductWithItself", "SubtractInPlace", "MultiplyInPlace", "DivideInPlace"};
    int checked = 0;
    for (const Member& member : AllMembers()) {
        if (!perSample.count(member.name)) continue;
        SCOPED_TRACE(member.name);
        ++checked;
        const Shape shape{kPlanes, kWidth, kHeight};
        TightImage image(shape), separateSource(shape), expected(shape);
        Fill(*image, SourceValue);
        Fill(*separateSource, SourceValue);
        Fill(*expected, SourceValue);
        member.apply(*expected, *separateSource);
        {
            FailNthAllocation fail(1);
            ASSERT_NO_THROW(member.apply(*image, *image));
        }
        for (int p = 0; p < kPlanes; ++p)
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    ASSERT_EQ(Bits(SampleOf(*image, p, x, y)), Bits(SampleOf(*expected, p, x, y)))
                        << "plane " << p << " (" << x << ", " << y << ")";
    }
    EXPECT_EQ(checked, (int)perSample.size());
}

}  // namespace
