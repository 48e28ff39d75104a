// An image of an empty size (no columns, no rows or neither) is an image
// without samples, not a lack of memory: making one, and every member that
// makes one from a source without samples, must not throw NO_MEMORY_ERROR
// (which the plug-in reports as out of memory). Members then find nothing to
// do with it.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "SourceMembers.h"

namespace {

using namespace image_testing;

struct EmptySize {
    const char* name;
    int width, height, planes;
};

const EmptySize kSizes[] = {
    {"NoColumns", 0, 5, 1}, {"NoRows", 5, 0, 1}, {"Neither", 0, 0, 1}, {"NoColumnsThreePlanes", 0, 7, 3},
    {"NoRowsThreePlanes", 9, 0, 3},
};

struct Making {
    const char* name;
    std::function<void(EmptySize const&, std::function<void(ZoImage&)> const&)> make;
};

const Making kMakings[] = {
    {"Constructor",
     [](EmptySize const& s, std::function<void(ZoImage&)> const& use) {
         ZoImage image(s.width, s.height, s.planes);
         use(image);
     }},
    {"SizeConstructor",
     [](EmptySize const& s, std::function<void(ZoImage&)> const& use) {
         ZoImage image(IppiSize{s.width, s.height}, s.planes);
         use(image);
     }},
    {"Init",
     [](EmptySize const& s, std::function<void(ZoImage&)> const& use) {
         ZoImage image;
         image.Init(s.width, s.height, s.planes);
         use(image);
     }},
    {"InitFromModel",
     [](EmptySize const& s, std::function<void(ZoImage&)> const& use) {
         ZoImage model(s.width + 3, s.height + 3, s.planes);
         ZoImage view = model.ROI(1, 1, s.width, s.height);
         ZoImage image;
         image.Init(view);
         use(image);
     }},
    {"Expend",
     [](EmptySize const& s, std::function<void(ZoImage&)> const& use) {
         ZoImage image(s.width, s.height, 1), more(1, 1, s.planes);
         image.Expend(more);
         use(image);
     }},
};

TEST(EmptySizes, MakeAnImageWithoutSamples) {
    for (const EmptySize& size : kSizes)
        for (const Making& making : kMakings) {
            SCOPED_TRACE(::testing::Message() << making.name << " " << size.name);
            MemoryBaseline base;
            try {
                making.make(size, [&](ZoImage& image) {
                    EXPECT_EQ(image.nPlanes, size.planes);
                    EXPECT_EQ(image.width, size.width);
                    EXPECT_EQ(image.height, size.height);
                    // Nothing to visit, nothing to read.
                    image += 1.0f;
                    image.Sqrt();
                    image.Threshold_I(1.0f);
                    image.Color_Twist(kTwist);
                    ZoImage copy;
                    copy = image;
                    EXPECT_EQ(copy.nPlanes, size.planes);
                });
            } catch (NO_MEMORY_ERROR const&) {
                ADD_FAILURE() << "NO_MEMORY_ERROR for an empty size";
            }
            EXPECT_EQ(base.PlanesSince(), 0);
            EXPECT_EQ(base.BlocksSince(), 0);
        }
}

// Every member that writes a target from a source, with an empty target and
// a region view without samples of an image that has planes.
struct EmptyRegion {
    const char* name;
    int x, y, w, h;
};

const EmptyRegion kRegions[] = {{"NoColumns", 2, 1, 0, 4}, {"NoRows", 1, 2, 5, 0}, {"Neither", 3, 3, 0, 0}};

class EmptyResults : public ::testing::TestWithParam<std::tuple<Member, EmptyRegion>> {};

TEST_P(EmptyResults, AreImagesWithoutSamples) {
    const Member& member = std::get<0>(GetParam());
    const EmptyRegion& region = std::get<1>(GetParam());
    ZoImage image(8, 6, 3);
    Fill(image, SourceValue);
    MemoryBaseline base;
    {
        ZoImage source = image.ROI(region.x, region.y, region.w, region.h);
        ASSERT_EQ(source.nPlanes, 3);
        ZoImage target;
        try {
            member.apply(target, source);
        } catch (NO_MEMORY_ERROR const&) {
            FAIL() << "NO_MEMORY_ERROR for a result without samples";
        }
        EXPECT_FALSE(target.width > 0 && target.height > 0);
    }
    EXPECT_EQ(base.PlanesSince(), 0);
    EXPECT_EQ(base.BlocksSince(), 0);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) ASSERT_EQ(SampleOf(image, p, x, y), SourceValue(p, x, y));
}

std::string CaseName(::testing::TestParamInfo<std::tuple<Member, EmptyRegion>> const& info) {
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Members, EmptyResults,
                         ::testing::Combine(::testing::ValuesIn(kMembers), ::testing::ValuesIn(kRegions)), CaseName);

}  // namespace
