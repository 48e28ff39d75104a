// An image releases exactly what it allocated itself, whatever its ownership
// kind: a view that grows (Expend), or that had no planes and was given some
// (the allocate-if-empty rule), releases the arrays and planes it got, and
// never the viewed image's. LeakSanitizer reports what is left behind, and
// AddressSanitizer a release of the viewed image's memory.
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "ImageTesting.h"

namespace {

struct ViewMaker {
    const char* name;
    std::function<ZoImage(ZoImage&)> make;  // a view of the given image
};

const ViewMaker kViews[] = {
    {"PlaneView", [](ZoImage& v) { return v.Plane(1); }},
    {"RegionView", [](ZoImage& v) { return v.ROI(1, 1, 3, 2); }},
    {"BandView",
     [](ZoImage& v) {
         ZoImage band;
         band.Block(v, {v.width, 2}, 1, 2, 0);
         return band;
     }},
    {"SectionView", [](ZoImage& v) { return v.Sub_Section(1); }},
};

struct Growth {
    const char* name;
    std::function<void(ZoImage&, ZoImage const& three, ZoImage const& four)> apply;
};

const Growth kGrowths[] = {
    {"ExpendToThree", [](ZoImage& v, ZoImage const& three, ZoImage const&) { v.Expend(three); }},
    {"ExpendToThreeThenFour",
     [](ZoImage& v, ZoImage const& three, ZoImage const& four) {
         v.Expend(three);
         v.Expend(four);
     }},
};

// A view of an image with planes, grown: it keeps the viewed planes, adds
// planes of its own size, and on destruction releases those and its arrays,
// leaving the viewed image as it was.
TEST(ViewOwnership, GrownViewReleasesWhatItAddedAndNothingOfTheViewed) {
    for (const ViewMaker& view : kViews)
        for (const Growth& growth : kGrowths) {
            SCOPED_TRACE(::testing::Message() << view.name << " " << growth.name);
            ZoImage viewed(5, 4, 2), three(7, 7, 3), four(7, 7, 4);
            Fill(viewed, Numbered);
            float** const viewedPlanes = viewed.pPlanes;
            int* const viewedSteps = viewed.pSteps;
            const std::vector<float*> planes(viewed.pPlanes, viewed.pPlanes + 2);
            const std::vector<int> steps(viewed.pSteps, viewed.pSteps + 2);
            MemoryBaseline base;
            {
                ZoImage v = view.make(viewed);
                const int kept = v.nPlanes;
                const std::vector<float*> keptPlanes(v.pPlanes, v.pPlanes + kept);
                const int kind = v.ownership;
                growth.apply(v, three, four);
                EXPECT_EQ(v.ownership, kind);
                ASSERT_GE(v.nPlanes, 3);
                for (int i = 0; i < kept; ++i) EXPECT_EQ(v.pPlanes[i], keptPlanes[i]);
                for (int i = kept; i < v.nPlanes; ++i) {
                    SampleOf(v, i, v.width - 1, v.height - 1) = -1.0f;  // planes of the view's size
                    EXPECT_GE(v.pSteps[i], 4 * v.width);
                }
                EXPECT_EQ(base.PlanesSince(), v.nPlanes - kept);
            }
            EXPECT_EQ(base.PlanesSince(), 0);
            EXPECT_EQ(base.BlocksSince(), 0);
            EXPECT_EQ(viewed.nPlanes, 2);
            EXPECT_EQ(viewed.pPlanes, viewedPlanes);
            EXPECT_EQ(viewed.pSteps, viewedSteps);
            for (int i = 0; i < 2; ++i) {
                EXPECT_EQ(viewed.pPlanes[i], planes[i]);
                EXPECT_EQ(viewed.pSteps[i], steps[i]);
            }
            for (int p = 0; p < 2; ++p)
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 5; ++x) ASSERT_EQ(SampleOf(viewed, p, x, y), Numbered(p, x, y));
        }
}

// Views of an image without planes have none either. Growing them, or giving
// them planes by the allocate-if-empty rule, leaves nothing behind.
struct EmptyViewUse {
    const char* name;
    std::function<void(ZoImage&, ZoImage const& source)> apply;
};

const EmptyViewUse kEmptyViewUses[] = {
    {"Expend", [](ZoImage& v, ZoImage const& source) { v.Expend(source); }},
    {"Assignment", [](ZoImage& v, ZoImage const& source) { v = source; }},
    {"SourceForm", [](ZoImage& v, ZoImage const& source) { v.Sqrt(source); }},
    {"Expression", [](ZoImage& v, ZoImage const& source) { v = source * 2.0f; }},
    {"AssignmentThenExpend",
     [](ZoImage& v, ZoImage const& source) {
         v = source;
         ZoImage four(1, 1, 4);
         v.Expend(four);
     }},
};

TEST(ViewOwnership, EmptyViewGivenPlanesReleasesThem) {
    for (const ViewMaker& view : kViews)
        for (const EmptyViewUse& use : kEmptyViewUses) {
            SCOPED_TRACE(::testing::Message() << view.name << " " << use.name);
            ZoImage empty, source(3, 2, 3);
            Fill(source, Numbered);
            MemoryBaseline base;
            {
                ZoImage v = view.make(empty);
                ASSERT_EQ(v.nPlanes, 0);
                use.apply(v, source);
                EXPECT_GE(v.nPlanes, 3);
            }
            EXPECT_EQ(base.PlanesSince(), 0);
            EXPECT_EQ(base.BlocksSince(), 0);
            EXPECT_EQ(empty.nPlanes, 0);
            EXPECT_EQ(empty.pPlanes, nullptr);
        }
}

// An image that owns its arrays and takes a view's planes through a pointer
// writes them into its own arrays and takes the view's kind: it still
// releases both of its arrays, and none of the viewed planes.
TEST(ViewOwnership, OwnArraysHoldingAViewsPlanesAreReleased) {
    ZoImage viewed(5, 4, 2);
    Fill(viewed, Numbered);
    MemoryBaseline base;
    {
        ZoImage band;
        band.Block(viewed, {5, 2}, 0, 2, 0);
        ZoImage a(5, 4, 2);
        a = &band;
        EXPECT_EQ(a.ownership, ZoImage::BlockView);
        EXPECT_EQ(a.pPlanes[1], viewed.pPlanes[1]);
        EXPECT_EQ(base.PlanesSince(), 0);
    }
    EXPECT_EQ(base.PlanesSince(), 0);
    EXPECT_EQ(base.BlocksSince(), 0);
    EXPECT_EQ(SampleOf(viewed, 1, 4, 3), Numbered(1, 4, 3));
}

}  // namespace
