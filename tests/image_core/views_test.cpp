#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "ImageTesting.h"
#include "SourceMembers.h"

namespace {

TEST(PlaneView, SharesOnePlaneAndReleasesNothing) {
    ZoImage img(5, 4, 3);
    Fill(img, Numbered);
    MemoryBaseline base;
    {
        ZoImage view = img.Plane(1);
        EXPECT_EQ(view.ownership, ZoImage::PlaneView);
        EXPECT_EQ(view.nPlanes, 1);
        EXPECT_EQ(view.width, 5);
        EXPECT_EQ(view.height, 4);
        EXPECT_EQ(SampleOf(view, 0, 2, 3), Numbered(1, 2, 3));
        SampleOf(view, 0, 2, 3) = -5.0f;
        const ZoImage& constImg = img;
        ZoImage constView = constImg.Plane(2);
        EXPECT_EQ(SampleOf(constView, 0, 4, 0), Numbered(2, 4, 0));
    }
    EXPECT_EQ(SampleOf(img, 1, 2, 3), -5.0f);
    EXPECT_EQ(base.PlanesSince(), 0);
    EXPECT_EQ(base.BlocksSince(), 0);
}

TEST(PlaneView, ViewOfAnEmptyImageHasNoPlanes) {
    ZoImage empty;
    ZoImage view = empty.Plane(0);
    EXPECT_EQ(view.nPlanes, 0);
    view += 1.0f;  // loops over no plane
    view *= 2.0f;
    ZoImage img(3, 3, 2);
    ZoImage outside = img.Plane(5);  // out of range: a view of nothing
    EXPECT_EQ(outside.nPlanes, 0);
}

// An empty view given planes by the allocate-if-empty rule owns them.
TEST(PlaneView, EmptyViewGivenPlanesReleasesThem) {
    ZoImage source(3, 2, 2);
    MemoryBaseline base;
    {
        ZoImage empty;
        ZoImage view = empty.Plane(0);
        view = source;
        EXPECT_EQ(view.nPlanes, 2);
        EXPECT_EQ(empty.nPlanes, 0);
    }
    EXPECT_EQ(base.BlocksSince(), 0);
}

struct BandCase {
    int sourceHeight, bandHeight, index, count, overlap;
    int firstRow, rows;  // hand-worked
};

const BandCase kBandCases[] = {
    {250, 63, 0, 4, 0, 0, 63},  {250, 63, 1, 4, 0, 63, 63}, {250, 63, 2, 4, 0, 126, 63},
    {250, 63, 3, 4, 0, 189, 61}, {100, 10, 3, 5, 2, 24, 10}, {34, 10, 3, 4, 2, 24, 10},
    {150, 150, 0, 1, 0, 0, 150},
};

TEST(BandView, StartsAtWholeRowsAndTheLastRunsToTheEnd) {
    for (const auto& c : kBandCases) {
        SCOPED_TRACE(::testing::Message() << "band " << c.index << " of " << c.count);
        ZoImage source(7, c.sourceHeight, 2);
        Fill(source, Numbered);
        MemoryBaseline base;
        {
            ZoImage band;
            band.Block(source, {7, c.bandHeight}, c.index, c.count, c.overlap);
            EXPECT_EQ(band.ownership, ZoImage::BlockView);
            EXPECT_EQ(band.nPlanes, 2);
            EXPECT_EQ(band.width, 7);
            EXPECT_EQ(band.height, c.rows);
            EXPECT_EQ(band.pSteps, source.pSteps);
            for (int p = 0; p < 2; ++p) {
                EXPECT_EQ(SampleOf(band, p, 0, 0), Numbered(p, 0, c.firstRow));
                EXPECT_EQ(SampleOf(band, p, 6, c.rows - 1), Numbered(p, 6, c.firstRow + c.rows - 1));
            }
        }
        EXPECT_EQ(base.BlocksSince(), 0);
        EXPECT_EQ(base.PlanesSince(), 0);
    }
}

TEST(BandView, TilesOfABandStartWithinTheBand) {
    ZoImage source(4, 100, 1);
    Fill(source, Numbered);
    ZoImage band;
    band.Block(source, {4, 23}, 1, 5, 0);  // rows 23..45
    const int firstRows[] = {0, 10, 20}, heights[] = {10, 10, 3};
    for (int j = 0; j < 3; ++j) {
        ZoImage tile;
        tile.Block(band, {4, 10}, j, 3, 0);
        EXPECT_EQ(tile.height, heights[j]);
        EXPECT_EQ(SampleOf(tile, 0, 3, 0), Numbered(0, 3, 23 + firstRows[j]));
        EXPECT_EQ(tile.pSteps, source.pSteps);
    }
}

// Out of the contract: a band past the source's end is cut to the source.
TEST(BandView, BandPastTheSourceIsCut) {
    ZoImage source(4, 20, 1);
    ZoImage late, beyond;
    late.Block(source, {4, 15}, 1, 3, 0);  // rows 15..29 would pass row 19
    beyond.Block(source, {4, 15}, 2, 4, 0);
    EXPECT_EQ(late.height, 5);
    EXPECT_EQ(beyond.height, 0);
}

// Out of the contract: whatever the size, index, count and overlap, a band
// is the part of the rows it names that lies inside the source. An overlap
// larger than the band height moves the bands upwards, so that some would
// start above the source's first row. The source's planes are blocks of
// exactly their samples: AddressSanitizer reports any sample of a band
// outside them.
struct BandBoundsCase {
    int bandHeight, index, count, overlap;
    int firstRow, rows;  // hand-worked, in a source of 20 rows
};

const BandBoundsCase kBandBoundsCases[] = {
    {5, 0, 4, 8, 0, 5},                  // rows 0..4
    {5, 1, 4, 8, 0, 2},                  // rows -3..1
    {5, 2, 4, 8, 0, 0},                  // rows -6..-2: none inside
    {5, 3, 4, 8, 0, 20},                 // the last band, rows -9..19
    {5, 1, 2, 30, 0, 20},                // the last band, rows -25..19
    {10, -1, 3, 0, 0, 0},                // rows -10..-1
    {10, -1, 3, 12, 2, 10},              // rows 2..11
    {7, 1, 3, -2, 9, 7},                 // bands apart: rows 9..15
    {7, 2, 3, -2, 18, 2},                // the last band, rows 18..19
    {4, 6, 8, 0, 20, 0},                 // rows 24..27: below the source
    {0x7fffffff, 1, 3, -0x7fffffff - 1, 20, 0},
    {5, 0x7fffffff, -0x7fffffff - 1, 8, 0, 0},
    {5, 2, 3, 0x7fffffff, 0, 20},        // the last band
    {-4, 1, 3, 0, 0, 0},
};

TEST(BandView, EveryBandLiesInsideTheSource) {
    constexpr int kRows = 20, kColumns = 6, kPlanes = 2;
    image_testing::TightImage source(image_testing::Shape{kPlanes, kColumns, kRows});
    Fill(*source, Numbered);
    for (const auto& c : kBandBoundsCases) {
        SCOPED_TRACE(::testing::Message() << "band " << c.index << " of " << c.count << ", height " << c.bandHeight
                                          << ", overlap " << c.overlap);
        ZoImage band;
        band.Block(*source, {kColumns, c.bandHeight}, c.index, c.count, c.overlap);
        ASSERT_EQ(band.height, c.rows);
        ASSERT_EQ(band.nPlanes, kPlanes);
        ASSERT_EQ(band.width, kColumns);
        for (int p = 0; p < kPlanes; ++p)
            for (int y = 0; y < band.height; ++y)
                for (int x = 0; x < band.width; ++x) {
                    ASSERT_EQ(SampleOf(band, p, x, y), Numbered(p, x, c.firstRow + y)) << p << ": " << x << "," << y;
                    SampleOf(band, p, x, y) = Numbered(p, x, c.firstRow + y);  // writable, inside the source
                }
    }
}

TEST(SectionView, InsetAndOutsetWindowsUseEachPlanesStep) {
    ZoImage img(10, 8, 2);
    Fill(img, Numbered);
    ZoImage inset = img.Sub_Section(2, 1);
    EXPECT_EQ(inset.ownership, ZoImage::BlockView);
    EXPECT_EQ(inset.width, 6);
    EXPECT_EQ(inset.height, 6);
    for (int p = 0; p < 2; ++p) EXPECT_EQ(SampleOf(inset, p, 0, 0), Numbered(p, 2, 1));

    // An outset window of the inner part of a larger image stays in memory.
    ZoImage outer(16, 14, 1);
    Fill(outer, Numbered);
    const ZoImage& inner = outer.Sub_Section(3);  // 10 x 8
    ZoImage out = inner.Sub_Section(-3);
    EXPECT_EQ(out.width, 16);
    EXPECT_EQ(out.height, 14);
    EXPECT_EQ(SampleOf(out, 0, 3, 3), SampleOf(inner, 0, 0, 0));
    EXPECT_EQ(SampleOf(out, 0, 0, 0), Numbered(0, 0, 0));
}

// Planes with different steps: a region, and At, reach every plane's rows
// through that plane's own step.
TEST(RegionView, ReachesEveryPlanesRowsThroughItsOwnStep) {
    std::vector<float> buffer(2 * 6 * 5);
    ZoImage img(buffer.data(), IppiSize{6, 5}, 2);
    std::vector<float> wide(12 * 5);
    img.pPlanes[1] = wide.data();
    img.pSteps[1] = 48;  // plane 1: 12 samples per row
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            buffer[y * 6 + x] = Numbered(0, x, y);
            wide[y * 6 + x] = -1.0f - (float)(y * 6 + x);  // what a 6-sample step would find
            wide[y * 12 + x] = Numbered(1, x, y);
        }
    ZoImage roi = img.ROI(1, 2, 3, 2);
    EXPECT_EQ(roi.ownership, ZoImage::RoiView);
    EXPECT_EQ(roi.width, 3);
    EXPECT_EQ(roi.height, 2);
    EXPECT_EQ(roi.pPlanes[0], buffer.data() + 2 * 6 + 1);
    EXPECT_EQ(roi.pPlanes[1], wide.data() + 2 * 12 + 1);
    EXPECT_EQ(img.At(0, 4, 3), Numbered(0, 4, 3));
    EXPECT_EQ(img.At(1, 4, 3), Numbered(1, 4, 3));
    EXPECT_TRUE(std::isnan(img.At(2, 0, 0)));  // no such plane
    EXPECT_TRUE(std::isnan(img.At(0, 6, 0)));  // past the row

    ZoImage cut = img.ROI(4, 3, 5, 5);  // out of the contract: cut to the image
    EXPECT_EQ(cut.width, 2);
    EXPECT_EQ(cut.height, 2);
}

TEST(Padding, ReplicatesTheSourcesEdgesAroundIt) {
    ZoImage source(4, 4, 2);
    Fill(source, Numbered);
    ZoImage padded(8, 8, 2);
    padded.Pad(source, 2);
    for (int p = 0; p < 2; ++p)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const int sx = x < 2 ? 0 : x > 5 ? 3 : x - 2;
                const int sy = y < 2 ? 0 : y > 5 ? 3 : y - 2;
                ASSERT_EQ(SampleOf(padded, p, x, y), Numbered(p, sx, sy)) << p << ":" << x << "," << y;
            }

    ZoImage frame(8, 8, 1);
    Fill(frame, [](int, int x, int y) { return x >= 2 && x < 6 && y >= 2 && y < 6 ? Numbered(0, x, y) : -1.0f; });
    MemoryBaseline base;
    frame.Pad(2);
    EXPECT_EQ(base.BlocksSince(), 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const int sx = x < 2 ? 2 : x > 5 ? 5 : x;
            const int sy = y < 2 ? 2 : y > 5 ? 5 : y;
            ASSERT_EQ(SampleOf(frame, 0, x, y), Numbered(0, sx, sy)) << x << "," << y;
        }
}

// A source in the padded image's own memory, wherever it lies (at the first
// sample, where its samples land, or a few samples off), gives what a
// separate source gives: padding moves every sample by the border.
TEST(Padding, FromAViewOfItselfEqualsFromASeparateSource) {
    struct Place {
        int x, y;
    };
    for (Place at : {Place{0, 0}, Place{2, 2}, Place{1, 3}, Place{4, 0}, Place{3, 4}}) {
        SCOPED_TRACE(::testing::Message() << "source at (" << at.x << ", " << at.y << ")");
        image_testing::TightImage image(image_testing::Shape{2, 8, 8});
        Fill(*image, Numbered);
        ZoImage source = (*image).ROI(at.x, at.y, 4, 4);
        (*image).Pad(source, 2);
        for (int p = 0; p < 2; ++p)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    const int sx = x < 2 ? 0 : x > 5 ? 3 : x - 2;
                    const int sy = y < 2 ? 0 : y > 5 ? 3 : y - 2;
                    ASSERT_EQ(SampleOf(*image, p, x, y), Numbered(p, at.x + sx, at.y + sy)) << p << ":" << x << "," << y;
                }
    }
}

TEST(Transposition, EmptyTargetGetsTheExchangedSize) {
    ZoImage source(3, 2, 2);
    Fill(source, Numbered);
    ZoImage t;
    t.Transpose(source);
    ASSERT_EQ(t.nPlanes, 2);
    EXPECT_EQ(t.width, 2);
    EXPECT_EQ(t.height, 3);
    for (int p = 0; p < 2; ++p)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 2; ++x) EXPECT_EQ(SampleOf(t, p, x, y), Numbered(p, y, x));

    ZoImage small(1, 1, 2);  // out of the contract: written only where it exists
    small.Transpose(source);
    EXPECT_EQ(SampleOf(small, 1, 0, 0), Numbered(1, 0, 0));
}

// A square image holds its own transpose. Every sample must come from the
// image as it was, not from a sample the transposition has already moved
// (sides below, at and beyond one 4 x 4 block, and with a remainder).
TEST(Transposition, SquareImageIntoItselfEqualsIntoAnotherImage) {
    for (int side : {3, 4, 5, 16, 19}) {
        ZoImage img(side, side, 2);
        Fill(img, Numbered);
        img.Transpose(img);
        for (int p = 0; p < 2; ++p)
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                    ASSERT_EQ(SampleOf(img, p, x, y), Numbered(p, y, x)) << side << ": " << x << "," << y;
    }
}

}  // namespace

namespace {

std::uintptr_t BytesBetween(const float* from, const float* to) { return (std::uintptr_t)to - (std::uintptr_t)from; }

// Planes past 2 GiB: every row, band and plane offset is computed in 64 bits.
// Only addresses are computed here; no sample is touched.
TEST(LargeOffsets, RowBandAndPlaneOffsetsDoNotWrapAt2GiB) {
    float buffer[1];
    const int oneMiB = 1 << 20;
    ZoImage tall(buffer, IppiSize{1, 1}, 1);
    tall.height = 5000;
    tall.width = 100;
    tall.pSteps[0] = oneMiB;

    ZoImage band;
    band.Block(tall, {100, 1000}, 4, 5, 0);
    EXPECT_EQ(BytesBetween(buffer, band.pPlanes[0]), 4000ull * oneMiB);

    ZoImage section = tall.Sub_Section(0, 2100);
    EXPECT_EQ(BytesBetween(buffer, section.pPlanes[0]), 2100ull * oneMiB);
    ZoImage region = tall.ROI(3, 4000, 10, 10);
    EXPECT_EQ(BytesBetween(buffer, region.pPlanes[0]), 4000ull * oneMiB + 12);

    // Three planes of 50000 x 50000 samples, one after another.
    ZoImage wrapper(buffer, IppiSize{50000, 50000}, 3);
    EXPECT_EQ(BytesBetween(buffer, wrapper.pPlanes[2]), 2ull * 50000 * 50000 * 4);
}

}  // namespace
