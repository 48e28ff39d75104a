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

#include "ImageTesting.h"
#include "Kernel.h"

namespace {

struct Shape {
    int planes, width, height;
};

// A wrapper of caller planes, one exact heap block each.
class TightImage {
public:
    explicit TightImage(Shape s) {
        for (int p = 0; p < s.planes; ++p)
            blocks_.emplace_back(new float[static_cast<std::size_t>(s.width) * s.height]);
        image_.ownership = ZoImage::ExternalBuffer;
        image_.nPlanes = s.planes;
        image_.pPlanes = new float*[s.planes];
        image_.pSteps = new int[s.planes];
        image_.width = s.width;
        image_.height = s.height;
        for (int p = 0; p < s.planes; ++p) {
            image_.pPlanes[p] = blocks_[p].get();
            image_.pSteps[p] = 4 * s.width;
        }
    }
    ZoImage& operator*() { return image_; }

private:
    std::vector<std::unique_ptr<float[]>> blocks_;
    ZoImage image_;  // destroyed before the blocks it wraps
};

// Source samples in (0.05, 0.95): inside the domain of every member here.
float SourceValue(int p, int x, int y) {
    const unsigned h = (unsigned)(p * 7919 + y * 104729 + x * 1299709) % 1000u;
    return 0.05f + 0.9f * (float)h / 1000.0f;
}

// Target samples no member above gives from such a source.
float TargetValue(int p, int x, int y) { return -1.0f - Numbered(p, x, y) / 4096.0f; }

std::uint32_t Bits(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// How the member's output meets its source (see image/CommonPart.h).
enum class Reach {
    SourceRegion,  // sample by sample, or through a frame the source carries
    WholeSource,   // a neighbourhood filter: the source filtered as a whole
};

struct Member {
    const char* name;
    Reach reach;
    std::function<void(ZoImage&, ZoImage const&)> apply;
    int margin = 0;             // frame the source carries on every side
    bool commonPlanes = true;   // false: the member's own plane rule (the colour twist)
};

const float kTwist[3][4] = {{0.5f, 0.25f, 0.125f, 0.0f}, {-0.25f, 1.0f, 0.5f, 0.1f}, {0.0f, 0.75f, -0.5f, -0.2f}};

const Kernel kAtrous1(Kernel::ATROUS, 1, 0);
const Kernel kAtrous2(Kernel::ATROUS, 2, 0);

const Member kMembers[] = {
    {"Copy", Reach::SourceRegion, [](ZoImage& t, ZoImage const& s) { t.Copy(s); }},
    {"ScaledCopy", Reach::SourceRegion, [](ZoImage& t, ZoImage const& s) { t = s * 2.0f; }},
    {"AddInPlace", Reach::SourceRegion, [](ZoImage& t, ZoImage const& s) { t += s; }},
    {"Sqrt", Reach::SourceRegion, [](ZoImage& t, ZoImage const& s) { t.Sqrt(s); }},
    {"Log", Reach::SourceRegion, [](ZoImage& t, ZoImage const& s) { t.Log(s); }},
    {"Abs", Reach::SourceRegion, [](ZoImage& t, ZoImage const& s) { t.Abs(s); }},
    {"Threshold", Reach::SourceRegion, [](ZoImage& t, ZoImage const& s) { t.Threshold(s, 0.3f, 0.0f, 0.7f, 1.0f); }},
    {"Threshold_LT", Reach::SourceRegion, [](ZoImage& t, ZoImage const& s) { t.Threshold_LT(s, 0.4f); }},
    {"Threshold_GT", Reach::SourceRegion, [](ZoImage& t, ZoImage const& s) { t.Threshold_GT(s, 0.6f); }},
    {"SigmoidalCurve", Reach::SourceRegion, [](ZoImage& t, ZoImage const& s) { t.SigmoidalCurve(s, 10.0f, 0.4f); }},
    {"SigmoidalContrast", Reach::SourceRegion, [](ZoImage& t, ZoImage const& s) { t.Sigmoidal_Contrast(s, 8.0f); }},
    {"SigmoidalContrastInverse", Reach::SourceRegion,
     [](ZoImage& t, ZoImage const& s) { t.Sigmoidal_Contrast(s, -8.0f); }},
    {"SigmoidalContrastCopy", Reach::SourceRegion,
     [](ZoImage& t, ZoImage const& s) { t.Sigmoidal_Contrast(s, 0.25f); }},
    {"ColorTwist", Reach::SourceRegion, [](ZoImage& t, ZoImage const& s) { t.Color_Twist(s, kTwist); }, 0, false},
    {"Filter", Reach::SourceRegion, [](ZoImage& t, ZoImage const& s) { t.Filter(s, kAtrous1, 2); }, 2},
    {"GaussianIIRBlur", Reach::SourceRegion, [](ZoImage& t, ZoImage const& s) { t.Gaussian_IIR_Blur(s, 2.0); }},
    {"FilterWithPad", Reach::WholeSource, [](ZoImage& t, ZoImage const& s) { t.Filter_With_Pad(s, kAtrous2); }},
    {"BoxBlur", Reach::WholeSource, [](ZoImage& t, ZoImage const& s) { t.Box_Blur(s, 1); }},
    {"ApplyBoxFilterConstDivided", Reach::WholeSource,
     [](ZoImage& t, ZoImage const& s) { t.ApplyBoxFilter(s, 1, ZoImage::BorderConst, 0.5f, true); }},
    {"ApplyBoxFilterMirror", Reach::WholeSource,
     [](ZoImage& t, ZoImage const& s) { t.ApplyBoxFilter(s, 2, ZoImage::BorderMirror, 0.0f, false); }},
    {"GaussianBoxBlur", Reach::WholeSource, [](ZoImage& t, ZoImage const& s) { t.Gaussian_Box_Blur(s, 1.5f, 3); }},
    {"GaussBlur", Reach::WholeSource, [](ZoImage& t, ZoImage const& s) { t.Gauss_Blur(s, 1.0f, 3); }},
    {"HighPassFilter", Reach::WholeSource, [](ZoImage& t, ZoImage const& s) { t.HighPassFilter(s, 1.0f); }},
    {"UsmPS", Reach::WholeSource, [](ZoImage& t, ZoImage const& s) { t.UsmPS(s, 80.0f, 1.0f, 0.02f); }},
    {"LocalLinearFilter", Reach::WholeSource,
     [](ZoImage& t, ZoImage const& s) { t.ApplyLocalLinearFilter(s, 1, 0.01f); }},
};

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

void CopySamples(ZoImage const& from, ZoImage& to) {
    for (int p = 0; p < to.nPlanes; ++p)
        for (int y = 0; y < to.height; ++y)
            for (int x = 0; x < to.width; ++x) SampleOf(to, p, x, y) = SampleOf(from, p, x, y);
}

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
