// Members whose target and source are region views of one image, the target a
// few rows or columns away from the source, so that the two share samples at
// different positions, or beside it, where it may share only the samples a
// member reads beyond its source. Each member must give what it gives from a
// separate copy of the source (carrying the samples around it that the member
// reads), bit for bit, and change no sample of the image outside the target.
// The image's planes are heap blocks of exactly their samples, so
// AddressSanitizer reports any access outside them.
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "SourceMembers.h"

namespace {

using namespace image_testing;

constexpr int kPlanes = 3, kWidth = 9, kHeight = 7;
// Samples around the source on every side: room for a target wholly beside
// it, a sample away.
constexpr int kRoom = kWidth + 2;

// Where the target starts along one axis, before it is moved by (dx, dy).
enum Start {
    Inside,    // at the first sample the member gives: the source's, or its frame's inside
    AtSource,  // at the source's first sample, whatever frame the source carries
    Before,    // wholly before the source (above, left of it), its last sample next to the source's first
    After,     // wholly after the source, its first sample next to the source's last
};

struct Offset {
    const char* name;
    Start startX, startY;
    int dx, dy;
};

const Offset kOffsets[] = {
    {"SameSamples", Inside, Inside, 0, 0},
    {"OneRowDown", Inside, Inside, 0, 1},
    {"OneRowUp", Inside, Inside, 0, -1},
    {"ThreeRowsDown", Inside, Inside, 0, 3},
    {"ThreeRowsUp", Inside, Inside, 0, -3},
    {"OneColumnRight", Inside, Inside, 1, 0},
    {"OneColumnLeft", Inside, Inside, -1, 0},
    {"TwoColumnsRight", Inside, Inside, 2, 0},
    {"TwoColumnsLeft", Inside, Inside, -2, 0},
    {"DownAndRight", Inside, Inside, 1, 2},
    {"UpAndLeft", Inside, Inside, -2, -1},
    {"UpAndRight", Inside, Inside, 3, -2},
    {"DownAndLeft", Inside, Inside, -3, 1},
    // The target from the source's first samples, also where the source
    // carries a frame: a member that works in place reads the planes it
    // writes, and the samples around them.
    {"SourcesFirstSample", AtSource, AtSource, 0, 0},
    // Beside the source, in the frame that some members read beyond it.
    {"JustBelow", Inside, After, 0, 0},
    {"JustAbove", Inside, Before, 0, 0},
    {"JustRight", After, Inside, 0, 0},
    {"JustLeft", Before, Inside, 0, 0},
    {"BelowRightCorner", After, After, 0, 0},
    {"AboveLeftCorner", Before, Before, 0, 0},
    {"AboveRightCorner", After, Before, 0, 0},
    {"BelowLeftCorner", Before, After, 0, 0},
    {"BelowARowApart", Inside, After, 2, 1},
    {"LeftAColumnApart", Before, Inside, -1, 1},
};

// The target's first sample along one axis of the whole image.
int TargetStart(Start start, int d, int sourceExtent, int margin, int targetExtent) {
    switch (start) {
        case Inside: return kRoom + margin + d;
        case AtSource: return kRoom + d;
        case Before: return kRoom - targetExtent + d;
        case After: return kRoom + sourceExtent + d;
    }
    return -1;
}

float kLevels[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
float kValues[] = {0.0f, 0.1f, 0.4f, 0.8f, 1.0f};
float kLabReference[] = {50.0f, 0.2f, -0.1f};
float kLabWeights[] = {1.0f, 0.5f, 2.0f};

// Members that read a frame beyond their source: memory the caller vouches
// for, here the image around it.
const Member kApplyBoxFilterInMemory{
    "ApplyBoxFilterInMemory", Reach::WholeSource,
    [](ZoImage& t, ZoImage const& s) { t.ApplyBoxFilter(s, 2, ZoImage::BorderInMem, 0.0f, false); }, 0, 2};
const Member kBoxInMemoryRadius1{
    "BoxInMemoryRadius1", Reach::WholeSource,
    [](ZoImage& t, ZoImage const& s) { t.ApplyBoxFilter(s, 1, ZoImage::BorderInMem, 0.0f, false); }, 0, 1};
// A frame of one sample, narrower than the kernel's radius of two: the rows
// are read one sample beyond the source.
const Member kFilterBeyondItsFrame{"FilterBeyondItsFrame", Reach::SourceRegion,
                                   [](ZoImage& t, ZoImage const& s) { t.Filter(s, kAtrous2, 1); }, 1,
                                   kAtrous2.radius - 1};

// Members beyond the shared table: the arithmetic in its lazy and in-place
// forms, members that already read their source aside (Lab, blends, the
// colour difference, the look-up), which must stay right, and the members
// that read beyond their source.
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
    kApplyBoxFilterInMemory,
    kFilterBeyondItsFrame,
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
    const int m = member.margin, b = member.beyond;
    const Shape wholeShape{kPlanes, kWidth + 2 * kRoom, kHeight + 2 * kRoom};
    const int tw = kWidth - 2 * m, th = kHeight - 2 * m;
    const int tx = TargetStart(offset.startX, offset.dx, kWidth, m, tw);
    const int ty = TargetStart(offset.startY, offset.dy, kHeight, m, th);
    ASSERT_LE(b, kRoom) << "the source's frame must lie inside the image";
    ASSERT_TRUE(tx >= 0 && ty >= 0 && tx + tw <= wholeShape.width && ty + th <= wholeShape.height)
        << "the target must lie inside the image";

    TightImage whole(wholeShape), before(wholeShape);
    Fill(*whole, SourceValue);
    CopySamples(*whole, *before);
    ZoImage source = (*whole).ROI(kRoom, kRoom, kWidth, kHeight);
    ZoImage target = (*whole).ROI(tx, ty, tw, th);

    // The same member on a separate source, with the samples around it that
    // the member reads, and a separate target that holds what the
    // overlapping target holds before the call.
    TightImage separateSource(Shape{kPlanes, kWidth + 2 * b, kHeight + 2 * b}), expected(Shape{kPlanes, tw, th});
    CopySamples((*whole).ROI(kRoom - b, kRoom - b, kWidth + 2 * b, kHeight + 2 * b), *separateSource);
    CopySamples(target, *expected);
    member.apply(*expected, (*separateSource).Sub_Section(b));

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

// Every sample of two images of the whole image's shape, bit for bit.
void ExpectSameSamples(ZoImage const& got, ZoImage const& want) {
    for (int p = 0; p < kPlanes; ++p)
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                ASSERT_EQ(Bits(SampleOf(got, p, x, y)), Bits(SampleOf(want, p, x, y)))
                    << "plane " << p << " (" << x << ", " << y << ")";
}

// A source that gives nothing, lying where its frame would reach past the
// planes' end: the member reads none of it, so it copies none of it, and
// does what it does with the same source apart from the image (nothing).
// The target is the whole image, which holds the source.
struct ReadsNothingCase {
    const char* name;
    Member member;
    // The source, cut from the whole image of kWidth x kHeight.
    std::function<ZoImage(ZoImage const& whole)> source;
};

void PrintTo(ReadsNothingCase const& c, std::ostream* os) { *os << c.name; }

ZoImage LastEmptyBand(ZoImage const& whole) {
    ZoImage band;
    band.Block(whole, {kWidth, 4}, 2, 3, 0);  // the first two bands hold every row
    return band;
}

const ReadsNothingCase kReadsNothing[] = {
    {"BoxEmptyAtThePlanesEnd", kApplyBoxFilterInMemory, [](ZoImage const& w) { return w.ROI(kWidth, kHeight, 0, 0); }},
    {"BoxNoColumnsAtARowsEnd", kApplyBoxFilterInMemory, [](ZoImage const& w) { return w.ROI(kWidth, 2, 0, 3); }},
    {"BoxLastEmptyBand", kBoxInMemoryRadius1, LastEmptyBand},
    {"FilterEmptyAtThePlanesEnd", kFilterBeyondItsFrame,
     [](ZoImage const& w) { return w.ROI(kWidth, kHeight, 0, 0); }},
    {"FilterLastEmptyBand", kFilterBeyondItsFrame, LastEmptyBand},
    {"FilterNothingInsideItsPad", kFilterBeyondItsFrame,
     [](ZoImage const& w) { return w.ROI(kWidth - 1, kHeight - 1, 1, 1); }},
};

struct SourceThatGivesNothing : ::testing::TestWithParam<ReadsNothingCase> {};

TEST_P(SourceThatGivesNothing, IsNeitherReadNorCopied) {
    ReadsNothingCase const& c = GetParam();
    const Shape shape{kPlanes, kWidth, kHeight};
    TightImage whole(shape), expected(shape);
    Fill(*whole, SourceValue);
    Fill(*expected, SourceValue);
    const ZoImage source = c.source(*whole);
    // The same source apart, with room for its frame.
    const int b = c.member.beyond;
    TightImage separate(Shape{kPlanes, source.width + 2 * b, source.height + 2 * b});
    Fill(*separate, SourceValue);
    c.member.apply(*expected, (*separate).Sub_Section(b));

    {
        FailNthAllocation fail(1);  // a copy would throw here
        ASSERT_NO_THROW(c.member.apply(*whole, source));
    }
    ExpectSameSamples(*whole, *expected);
}

INSTANTIATE_TEST_SUITE_P(Sources, SourceThatGivesNothing, ::testing::ValuesIn(kReadsNothing),
                         [](auto const& info) { return std::string(info.param.name); });

// A filter whose target holds no sample reads nothing either: not the rows
// its frame would add around an output of no rows, which may lie past the
// planes' end. The target keeps what it had (or, when it had no planes,
// takes the shape of what the source gives).
struct EmptyOutputCase {
    const char* name;
    std::function<void(ZoImage& whole)> apply;
    bool makesItsTarget = false;  // allocates the target's planes, though no samples
};

void PrintTo(EmptyOutputCase const& c, std::ostream* os) { *os << c.name; }

const EmptyOutputCase kEmptyOutputs[] = {
    {"LastEmptyBandInPlace",
     [](ZoImage& whole) {
         ZoImage band = LastEmptyBand(whole);
         band.Filter(band, kAtrous2, 0);
     }},
    {"LastEmptyBandIntoAnImageWithoutPlanes",
     [](ZoImage& whole) {
         ZoImage out;
         out.Filter(LastEmptyBand(whole), kAtrous2, 0);
         EXPECT_EQ(out.width, kWidth);
         EXPECT_EQ(out.height, 0);
     },
     true},
    // A pad as wide as the kernel: nothing is read beyond the source, yet an
    // output of no rows made the filter read a row past the source's last.
    {"NoRowsInsideAPadAsWideAsTheKernel",
     [](ZoImage& whole) {
         ZoImage target = whole.ROI(0, 0, 1, 0);
         target.Filter(whole.ROI(0, kHeight - 3, kWidth, 3), kAtrous1, 3);
     }},
};

struct FilterOfNothing : ::testing::TestWithParam<EmptyOutputCase> {};

TEST_P(FilterOfNothing, ReadsNothing) {
    const Shape shape{kPlanes, kWidth, kHeight};
    TightImage whole(shape), before(shape);
    Fill(*whole, SourceValue);
    Fill(*before, SourceValue);
    {
        // No working plane, and no copy; under AddressSanitizer, no read
        // past the planes.
        FailNthAllocation fail(GetParam().makesItsTarget ? 0 : 1);
        ASSERT_NO_THROW(GetParam().apply(*whole));
    }
    ExpectSameSamples(*whole, *before);
}

INSTANTIATE_TEST_SUITE_P(Outputs, FilterOfNothing, ::testing::ValuesIn(kEmptyOutputs),
                         [](auto const& info) { return std::string(info.param.name); });

// A member that reads a frame, filtering its source in place: the source is a
// band of whole rows of an image, so that the frame right of a row is the
// next row's start where the rows lie edge to edge. Each gives what it gives
// from a separate source that holds the same frame.
struct InPlaceFrameCase {
    const char* name;
    Member member;
    int planes;
    int imageWidth;   // the rows' step, in samples
    int sourceWidth;  // the band's width, from each row's first sample
};

void PrintTo(InPlaceFrameCase const& c, std::ostream* os) { *os << c.name; }

const InPlaceFrameCase kInPlaceFrames[] = {
    {"BoxRadius1RowsEdgeToEdge", kBoxInMemoryRadius1, 1, 16, 16},
    {"BoxRadius2TwoPlanesRowsEdgeToEdge", kApplyBoxFilterInMemory, 2, 16, 16},
    // One sample short of room for the frame right of each row.
    {"BoxRadius2FrameOneShort", kApplyBoxFilterInMemory, 1, 16, 15},
    // The step holds each row and its frame: the frame is never written.
    {"BoxRadius2FrameFits", kApplyBoxFilterInMemory, 2, 16, 14},
    {"FilterRowsEdgeToEdge", kFilterBeyondItsFrame, 2, 16, 16},
    {"FilterFrameFits", kFilterBeyondItsFrame, 1, 16, 15},
};

struct InPlaceWithAFrame : ::testing::TestWithParam<InPlaceFrameCase> {};

TEST_P(InPlaceWithAFrame, GivesWhatASeparateSourceGives) {
    InPlaceFrameCase const& c = GetParam();
    constexpr int kRows = 12, kFirstRow = 3, kBandRows = 6;
    const int b = c.member.beyond;
    const Shape shape{c.planes, c.imageWidth, kRows};
    TightImage whole(shape), before(shape);
    Fill(*whole, SourceValue);
    Fill(*before, SourceValue);
    ZoImage band = (*whole).ROI(0, kFirstRow, c.sourceWidth, kBandRows);

    // The separate source holds, at each place of the frame, the sample that
    // lies at that place's address in the plane, counted from the band's
    // first sample in whole rows of the image.
    TightImage separate(Shape{c.planes, c.sourceWidth + 2 * b, kBandRows + 2 * b});
    for (int p = 0; p < c.planes; ++p)
        for (int y = -b; y < kBandRows + b; ++y)
            for (int x = -b; x < c.sourceWidth + b; ++x) {
                const int at = (kFirstRow + y) * c.imageWidth + x;
                SampleOf(*separate, p, x + b, y + b) = SampleOf(*before, p, at % c.imageWidth, at / c.imageWidth);
            }
    const int m = c.member.margin;
    TightImage expected(Shape{c.planes, c.sourceWidth - 2 * m, kBandRows - 2 * m});
    CopySamples(band, *expected);
    c.member.apply(*expected, (*separate).Sub_Section(b));

    c.member.apply(band, band);

    for (int p = 0; p < c.planes; ++p)
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < c.imageWidth; ++x) {
                const int bx = x, by = y - kFirstRow;
                const bool written = bx < c.sourceWidth - 2 * m && by >= 0 && by < kBandRows - 2 * m;
                const float want = written ? SampleOf(*expected, p, bx, by) : SampleOf(*before, p, x, y);
                ASSERT_EQ(Bits(SampleOf(*whole, p, x, y)), Bits(want))
                    << "plane " << p << " (" << x << ", " << y << ") " << (written ? "written" : "not written");
            }
}

INSTANTIATE_TEST_SUITE_P(Bands, InPlaceWithAFrame, ::testing::ValuesIn(kInPlaceFrames),
                         [](auto const& info) { return std::string(info.param.name); });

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
