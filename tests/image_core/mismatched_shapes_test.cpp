// Members that take a source image, on a target and a source that differ in
// plane count or size. Each plane here is a heap block of exactly its
// samples, rows packed, and each pointer array holds exactly its planes, so
// AddressSanitizer reports any access outside either image. Inside the part
// the two have in common the target must hold what the same member gives on
// images of one shape; everywhere else it must keep its samples, and the
// source must come out unchanged.
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SourceMembers.h"

namespace {

using namespace image_testing;

struct Shapes {
    const char* name;
    Shape target, source;
};

const Shapes kShapes[] = {
    {"TargetHasFewerPlanes", {1, 7, 5}, {3, 7, 5}},
    {"SourceHasFewerPlanes", {3, 7, 5}, {1, 7, 5}},
    {"TargetIsLarger", {2, 9, 6}, {2, 7, 5}},
    {"SourceIsLarger", {2, 7, 5}, {2, 9, 6}},
    {"TargetWiderSourceTaller", {3, 9, 4}, {3, 6, 7}},
    {"TargetHasMorePlanesSourceIsLarger", {4, 5, 3}, {3, 8, 6}},
    {"SourceHasNoPlanes", {2, 7, 5}, {0, 7, 5}},
};

// The member on images of one shape: a source cut to what the target sees
// (the common region, with its frame) or the whole source, and a target of
// the size the member makes from that source, holding the target's values.
struct Reference {
    Reference(Member const& m, ZoImage const& target, ZoImage const& source)
        : region{std::min(target.width, source.width - 2 * m.margin),
                 std::min(target.height, source.height - 2 * m.margin)},
          from(Shape{m.commonPlanes ? std::min(target.nPlanes, source.nPlanes) : source.nPlanes,
                     m.reach == Reach::WholeSource ? source.width : region.width + 2 * m.margin,
                     m.reach == Reach::WholeSource ? source.height : region.height + 2 * m.margin}),
          to(Shape{m.commonPlanes ? (*from).nPlanes : target.nPlanes, (*from).width - 2 * m.margin,
                   (*from).height - 2 * m.margin}) {
        CopySamples(source, *from);
        Fill(*to, TargetValue);
        if ((*from).nPlanes > 0) m.apply(*to, *from);
    }
    IppiSize region;
    TightImage from, to;
};

class MismatchedShapes : public ::testing::TestWithParam<std::tuple<Member, Shapes>> {};

TEST_P(MismatchedShapes, WorkOnTheCommonPartAndTouchNothingElse) {
    const Member& member = std::get<0>(GetParam());
    const Shapes& shapes = std::get<1>(GetParam());
    TightImage target(shapes.target), source(shapes.source), sourceBefore(shapes.source);
    Fill(*target, TargetValue);
    Fill(*source, SourceValue);
    Fill(*sourceBefore, SourceValue);
    Reference reference(member, *target, *source);

    member.apply(*target, *source);

    ASSERT_EQ((*target).nPlanes, shapes.target.planes);
    ASSERT_EQ((*target).width, shapes.target.width);
    ASSERT_EQ((*target).height, shapes.target.height);
    ZoImage& expected = *reference.to;
    for (int p = 0; p < shapes.target.planes; ++p)
        for (int y = 0; y < shapes.target.height; ++y)
            for (int x = 0; x < shapes.target.width; ++x) {
                const bool common = p < expected.nPlanes && x < reference.region.width && y < reference.region.height;
                const float want = common ? SampleOf(expected, p, x, y) : TargetValue(p, x, y);
                ASSERT_EQ(Bits(SampleOf(*target, p, x, y)), Bits(want))
                    << "plane " << p << " (" << x << ", " << y << ") " << (common ? "inside" : "outside")
                    << " the common part: " << SampleOf(*target, p, x, y) << " instead of " << want;
            }
    for (int p = 0; p < shapes.source.planes; ++p)
        for (int y = 0; y < shapes.source.height; ++y)
            for (int x = 0; x < shapes.source.width; ++x)
                ASSERT_EQ(Bits(SampleOf(*source, p, x, y)), Bits(SampleOf(*sourceBefore, p, x, y)));
}

// The in-place twist is the source form with the image as its own source: an
// image of fewer than three planes has nothing to twist.
TEST(ColourTwistInPlace, LeavesAnImageOfFewerThanThreePlanesAlone) {
    for (int planes = 1; planes < 3; ++planes) {
        SCOPED_TRACE(planes);
        TightImage image(Shape{planes, 4, 3});
        Fill(*image, TargetValue);
        (*image).Color_Twist(kTwist);
        for (int p = 0; p < planes; ++p)
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 4; ++x) ASSERT_EQ(Bits(SampleOf(*image, p, x, y)), Bits(TargetValue(p, x, y)));
    }
}

std::string CaseName(::testing::TestParamInfo<std::tuple<Member, Shapes>> const& info) {
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Members, MismatchedShapes, ::testing::Combine(::testing::ValuesIn(kMembers),
                                                                       ::testing::ValuesIn(kShapes)),
                         CaseName);

}  // namespace
