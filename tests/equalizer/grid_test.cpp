// The band and tile grid: its numbers, and runs over it that write every row
// once, at its own place, without touching the bytes between rows.
#include <gtest/gtest.h>

#include <vector>

#include "BandGrid.h"
#include "Dravolimex.h"
#include "HostBridge.h"
#include "HostBuffers.h"

namespace {

using namespace test_support;
using band_grid::BandGrid;
using band_grid::MakeBandGrid;

struct GridCase {
    int height;
    std::vector<int> bandHeights;
    std::vector<int> tileCounts;
    std::vector<int> lastTileHeights;
};

GridCase const kGridCases[] = {
    {1, {1}, {1}, {1}},
    {9, {9}, {1}, {9}},
    {10, {10}, {1}, {10}},
    {11, {11}, {2}, {1}},
    {199, {199}, {20}, {9}},
    {200, {50, 50, 50, 50}, {5, 5, 5, 5}, {10, 10, 10, 10}},
    {201, {51, 51, 51, 48}, {6, 6, 6, 5}, {1, 1, 1, 8}},
    {250, {63, 63, 63, 61}, {7, 7, 7, 7}, {3, 3, 3, 1}},
};

TEST(BandGrid, BandsAndTilesAsLaidOut) {
    for (GridCase const& c : kGridCases) {
        SCOPED_TRACE(c.height);
        BandGrid const grid = MakeBandGrid(c.height);
        ASSERT_EQ(grid.bandCount, static_cast<int>(c.bandHeights.size()));
        int row = 0;
        for (int band = 0; band < grid.bandCount; ++band) {
            EXPECT_EQ(grid.BandFirstRow(band), row);
            EXPECT_EQ(grid.BandHeight(band), c.bandHeights[band]);
            EXPECT_EQ(band_grid::TileCount(grid.BandHeight(band)), c.tileCounts[band]);
            EXPECT_EQ(band_grid::TileHeight(grid.BandHeight(band), c.tileCounts[band] - 1), c.lastTileHeights[band]);
            row += c.bandHeights[band];
        }
        EXPECT_EQ(row, c.height);
    }
}

TEST(BandGrid, ForcedSingleBandCoversTheImage) {
    BandGrid const grid = MakeBandGrid(201, band_grid::Split::SingleBand);
    EXPECT_EQ(grid.bandCount, 1);
    EXPECT_EQ(grid.BandHeight(0), 201);
}

float const kGains[5] = {1.7f, 0.6f, 1.2f, 0.9f, 1.4f};

Equalizer_Params FilteringParams() {
    Equalizer_Params params{};
    params.kernelType = Kernel::ATROUS;
    params.gains = kGains;
    params.lowPassGain = 0.8f;
    params.intensity = 85.0f;
    params.luminanceOnly = true;
    params.halfOffset = true;
    return params;
}

// Rows that differ from each other, so that a row written at the wrong place
// or not at all shows.
HostImage RowCodedImage(int w, int h, int planes, int depth) {
    HostImage image(w, h, planes, depth);
    double const full = FullScale(depth);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < planes; ++c) {
                double const v = ((y * 37 + x * 11 + c * 5) % 97) / 96.0 * full;
                image.Set(x, y, c, depth == 2 ? v : static_cast<double>(static_cast<int>(v)));
            }
    return image;
}

struct GridRun {
    int planes;
    int depthCode;
};
GridRun const kGridRuns[] = {{3, 0}, {3, 1}, {3, 2}, {1, 0}, {1, 2}};

class GridHeights : public ::testing::TestWithParam<int> {};

// Intensity 0 writes back the input itself, so every output row must equal
// its input row byte for byte.
TEST_P(GridHeights, EveryRowWrittenAtItsPlace) {
    int const height = GetParam();
    for (GridRun run : kGridRuns) {
        SCOPED_TRACE(testing::Message() << run.planes << " planes, depth " << run.depthCode);
        HostImage input = RowCodedImage(7, height, run.planes, run.depthCode);
        HostImage output(7, height, run.planes, run.depthCode);
        PS_Database database = DatabaseFor(input, output);
        Equalizer_Params params = FilteringParams();
        params.intensity = 0.0f;
        Dravolimex(database, params);
        EXPECT_EQ(output.bytes, input.bytes);
    }
}

// Bands and tiles only move samples: cutting the image differently must not
// change a single byte of the result.
TEST_P(GridHeights, SameResultAsOneBand) {
    int const height = GetParam();
    for (GridRun run : kGridRuns) {
        SCOPED_TRACE(testing::Message() << run.planes << " planes, depth " << run.depthCode);
        HostImage input = RowCodedImage(7, height, run.planes, run.depthCode);
        HostImage const original = input;
        HostImage banded(7, height, run.planes, run.depthCode), single(7, height, run.planes, run.depthCode);
        PS_Database database = DatabaseFor(input, banded);
        Equalizer_Params params = FilteringParams();
        Dravolimex(database, params);
        database = DatabaseFor(input, single);
        params = FilteringParams();
        Dravolimex(database, params, band_grid::Split::SingleBand);
        EXPECT_EQ(banded.bytes, single.bytes);
        EXPECT_TRUE(banded.GuardsIntact());
        EXPECT_EQ(input.bytes, original.bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Heights, GridHeights, ::testing::Values(1, 9, 10, 11, 199, 200, 201));

}  // namespace
