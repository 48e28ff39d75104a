// Whole-image converters between host buffers and float images, and the
// tile iterator over the run's band and tile grid.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "WholeImageConverters.h"

namespace {

// Returns the sample at column x, row y of a plane: the plane's base pointer moves down by y times
// its step, counted in bytes, and is then indexed by x as floats.
float& At(ZoImage& image, int plane, int x, int y) {
    return reinterpret_cast<float*>(reinterpret_cast<char*>(image.pPlanes[plane]) +
                                    static_cast<std::ptrdiff_t>(y) * image.pSteps[plane])[x];
}

// Bytes per sample for depth codes 0, 1 and 2, which this file fills as uint8_t, uint16_t and
// float.
const int kSampleBytes[3] = {1, 2, 4};
constexpr unsigned char kPad = 0xA5;

// A host buffer of w x h pixels of `planes` samples with 6 spare bytes at
// the end of every row and 16 after the last row, all holding kPad.
struct HostBuffer {
    // For a 5 x 3 buffer of 3 planes at depth 1, each row takes 5 * 3 * 2 + 8 = 38 bytes, and the
    // whole vector takes 38 * 3 + 16 = 130 bytes, all set to kPad.
    HostBuffer(int w, int h, int planes, int depth)
        : width(w), height(h), planes(planes), depth(depth),
          rowBytes(w * planes * kSampleBytes[depth] + 8),
          bytes(static_cast<size_t>(rowBytes) * h + 16, kPad) {}

    // Channels are interleaved within a pixel, so channel c of pixel x starts (x * planes + c)
    // samples into its row.
    void* Pixel(int x, int y, int channel) {
        return bytes.data() + static_cast<size_t>(y) * rowBytes +
               static_cast<size_t>(x * planes + channel) * kSampleBytes[depth];
    }
    // A distinct value for every sample, inside the depth's range.
    double Value(int x, int y, int c) const {
        // i is the sample's index in interleaved order, and the multipliers 37 and 4099 are odd.
        // For depth 0 and i = 2 the value is 74. For depth 2 it is -1.75, and every value at that
        // depth is exact in a float.
        const int i = (y * width + x) * planes + c;
        switch (depth) {
            case 0: return (i * 37) % 256;
            case 1: return (i * 4099) % 65536;
            default: return -2.5 + 0.375 * i;
        }
    }
    void FillPattern() {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < planes; ++c) {
                    const double v = Value(x, y, c);
                    if (depth == 0) *static_cast<uint8_t*>(Pixel(x, y, c)) = uint8_t(v);
                    if (depth == 1) *static_cast<uint16_t*>(Pixel(x, y, c)) = uint16_t(v);
                    if (depth == 2) *static_cast<float*>(Pixel(x, y, c)) = float(v);
                }
    }
    // Checks the last 8 bytes of each row and everything after the last row. The pixel bytes are
    // not checked.
    bool PaddingIntact() const {
        for (int y = 0; y < height; ++y)
            for (int i = rowBytes - 8; i < rowBytes; ++i)
                if (bytes[static_cast<size_t>(y) * rowBytes + i] != kPad) return false;
        for (size_t i = static_cast<size_t>(rowBytes) * height; i < bytes.size(); ++i)
            if (bytes[i] != kPad) return false;
        return true;
    }

    int width, height, planes, depth, rowBytes;
    std::vector<unsigned char> bytes;
};

// The geometry and depth come from the source buffer. The destination supplies only its pointer
// and row bytes, so both buffers must share the same layout.
PS_Database Database(HostBuffer& in, HostBuffer& out) {
    PS_Database db{};
    db.srcPixels = in.bytes.data();
    db.dstPixels = out.bytes.data();
    db.planeCount = in.planes;
    db.srcRowBytes = in.rowBytes;
    db.dstRowBytes = out.rowBytes;
    db.width = in.width;
    db.height = in.height;
    db.depthCode = in.depth;
    return db;
}

struct Layout {
    int planes, depth;
};
// Covers three-plane and one-plane layouts at each of the three depths.
const Layout kLayouts[] = {{3, 0}, {3, 1}, {3, 2}, {1, 0}, {1, 1}, {1, 2}};

// Each channel must land in the plane of the same index with its exact value. Integer samples
// convert to floats without scaling.
TEST(ConvertFromPS, SamplesKeepTheirValuesInTheirPlanes) {
    for (const Layout& l : kLayouts) {
        HostBuffer in(5, 3, l.planes, l.depth), out(5, 3, l.planes, l.depth);
        in.FillPattern();
        PS_Database db = Database(in, out);
        std::unique_ptr<ZoImage> image(ConvertFromPS(db));
        ASSERT_EQ(image->nPlanes, l.planes);
        ASSERT_EQ(image->width, 5);
        ASSERT_EQ(image->height, 3);
        for (int c = 0; c < l.planes; ++c)
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x)
                    EXPECT_EQ(At(*image, c, x, y), float(in.Value(x, y, c)))
                        << l.planes << " planes, depth " << l.depth;
    }
}

// Both buffers start filled with kPad, so byte-for-byte equality also requires every padding byte
// of the output to be left untouched.
TEST(ConvertToPS, RoundTripGivesBackTheHostBytes) {
    for (const Layout& l : kLayouts) {
        HostBuffer in(7, 4, l.planes, l.depth), out(7, 4, l.planes, l.depth);
        in.FillPattern();
        PS_Database db = Database(in, out);
        std::unique_ptr<ZoImage> image(ConvertFromPS(db));
        ConvertToPS(*image, db);
        EXPECT_EQ(out.bytes, in.bytes) << l.planes << " planes, depth " << l.depth;
        EXPECT_TRUE(out.PaddingIntact());
    }
}

// At depth 0, 1.9 becomes 1 and 254.9 becomes 254 by truncation, while 300 and 70000 clamp to 255.
// At depth 1, 300 is kept and both 70000 and 65535.9 become 65535. At both depths -1 becomes 0.
TEST(ConvertToPS, TruncatesAndSaturatesIntegerSamples) {
    const float samples[] = {1.9f, 300.0f, -1.0f, 254.9f, 70000.0f, 65535.9f};
    const int expected8[] = {1, 255, 0, 254, 255, 255};
    const int expected16[] = {1, 300, 0, 254, 65535, 65535};
    for (int depth : {0, 1}) {
        HostBuffer in(6, 1, 1, depth), out(6, 1, 1, depth);
        PS_Database db = Database(in, out);
        ZoImage image(6, 1, 1);
        for (int x = 0; x < 6; ++x) At(image, 0, x, 0) = samples[x];
        ConvertToPS(image, db);
        for (int x = 0; x < 6; ++x) {
            const int got = depth == 0 ? *static_cast<uint8_t*>(out.Pixel(x, 0, 0))
                                       : *static_cast<uint16_t*>(out.Pixel(x, 0, 0));
            EXPECT_EQ(got, depth == 0 ? expected8[x] : expected16[x]) << samples[x];
        }
        EXPECT_TRUE(out.PaddingIntact());
    }
}

// The image is 2 x 2 but the host buffer is 4 x 3. Only the top-left 2 x 2 pixels may receive 7,
// and every other sample must still read kPad.
TEST(ConvertToPS, SmallerImageWritesOnlyItsOwnRegion) {
    HostBuffer in(4, 3, 3, 0), out(4, 3, 3, 0);
    PS_Database db = Database(in, out);
    ZoImage image(2, 2, 3);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 4; ++i) At(image, c, i % 2, i / 2) = 7.0f;
    ConvertToPS(image, db);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(*static_cast<uint8_t*>(out.Pixel(x, y, c)), x < 2 && y < 2 ? 7 : kPad);
}

// Every allocation of a conversion (image planes, then the whole-image
// temporaries of the integer depths) fails in turn: the call throws, leaks
// nothing and never hands back or writes unconverted samples.
TEST(Converters, EveryFailedAllocationThrowsAndLeaksNothing) {
    for (int depth : {0, 1}) {
        HostBuffer in(4, 3, 3, depth), out(4, 3, 3, depth);
        in.FillPattern();
        PS_Database db = Database(in, out);
        // ippTestFailNthAllocation(k) makes the k-th allocation fail, and 0 switches that off
        // again. The count of live blocks must be the same before the throw and after it.
        for (int k = 1; k <= 6; ++k) {  // three planes, three temporaries
            const long blocks = ippTestLiveBlocks();
            ippTestFailNthAllocation(k);
            EXPECT_THROW(delete ConvertFromPS(db), NO_MEMORY_ERROR) << "allocation " << k;
            ippTestFailNthAllocation(0);
            EXPECT_EQ(ippTestLiveBlocks(), blocks);
        }
        std::unique_ptr<ZoImage> image(ConvertFromPS(db));
        for (int k = 1; k <= 3; ++k) {  // three temporaries
            const long blocks = ippTestLiveBlocks();
            ippTestFailNthAllocation(k);
            // Only ConvertToPS runs in this loop, and each of its three temporaries is failed in
            // turn.
            EXPECT_THROW(ConvertToPS(*image, db), NO_MEMORY_ERROR) << "allocation " << k;
            ippTestFailNthAllocation(0);
            EXPECT_EQ(ippTestLiveBlocks(), blocks);
        }
        // The output buffer is never passed to ConvertFromPS. Any byte other than kPad here must
        // therefore come from a ConvertToPS call that failed partway.
        for (size_t i = 0; i < out.bytes.size(); ++i) ASSERT_EQ(out.bytes[i], kPad);
    }
}

TEST(Converters, RefuseBuffersTheyCannotReadOrWriteSafely) {
    HostBuffer in(4, 2, 3, 0), out(4, 2, 3, 0);
    const PS_Database good = Database(in, out);
    auto with = [&](auto change) {
        PS_Database db = good;
        change(db);
        return db;
    };
    // Plane counts of 2, 4 and 0 and depth codes of 3 and -1 lie outside the layouts accepted
    // above. Row bytes of 11 are one short of the 4 * 3 * 1 = 12 that a row of this buffer needs.
    const PS_Database bad[] = {
        with([](PS_Database& d) { d.planeCount = 2; }),
        with([](PS_Database& d) { d.planeCount = 4; }),
        with([](PS_Database& d) { d.planeCount = 0; }),
        with([](PS_Database& d) { d.depthCode = 3; }),
        with([](PS_Database& d) { d.depthCode = -1; }),
        with([](PS_Database& d) { d.width = 0; }),
        with([](PS_Database& d) { d.height = -1; }),
        with([](PS_Database& d) { d.srcRowBytes = 11; d.dstRowBytes = 11; }),
        with([](PS_Database& d) { d.srcPixels = nullptr; d.dstPixels = nullptr; }),
    };
    ZoImage image(4, 2, 3);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 8; ++i) At(image, c, i % 4, i / 4) = 1.0f;
    // Every case must throw in both directions. ConvertToPS gets a valid image, so only the
    // database can cause the refusal.
    for (size_t i = 0; i < sizeof bad / sizeof bad[0]; ++i) {
        PS_Database db = bad[i];
        EXPECT_THROW(delete ConvertFromPS(db), std::invalid_argument) << "case " << i;
        EXPECT_THROW(ConvertToPS(image, db), std::invalid_argument) << "case " << i;
    }
    PS_Database db = good;
    // Here the database is good, and the image is wrong instead: one is wider than the buffer, and
    // the other has fewer planes than planeCount.
    ZoImage tooWide(5, 2, 3), onePlane(4, 2, 1);
    EXPECT_THROW(ConvertToPS(tooWide, db), std::invalid_argument);
    EXPECT_THROW(ConvertToPS(onePlane, db), std::invalid_argument);
    EXPECT_TRUE(out.PaddingIntact());
    for (size_t i = 0; i < out.bytes.size(); ++i) ASSERT_EQ(out.bytes[i], kPad);
}

// ---------------------------------------------------------------------------
// DoMP

struct TileVisit {
    // The starting rows of the tiles within the first and second image, with the tile's row count
    // and width.
    int firstRow, secondRow, rows, width;
    bool operator==(TileVisit const& o) const {
        return firstRow == o.firstRow && secondRow == o.secondRow && rows == o.rows &&
               width == o.width;
    }
};

// Keeps pointers to the full images so that Record can turn each tile's plane pointer back into a
// row number.
struct Recorder {
    ZoImage* first;
    ZoImage* second;
    std::vector<TileVisit> visits;
};

// Recovers the tile's first row from how far its plane 0 pointer lies from the image's plane 0
// pointer. With a step of 16 bytes, an offset of 160 bytes gives row 10.
int RowOf(ZoImage const& tile, ZoImage const& image) {
    const std::ptrdiff_t bytes = reinterpret_cast<const char*>(tile.pPlanes[0]) -
                                 reinterpret_cast<const char*>(image.pPlanes[0]);
    return static_cast<int>(bytes / image.pSteps[0]);
}

// Matches the callback signature of DoMP, whose void* context carries the Recorder.
void Record(ZoImage& a, ZoImage& b, void* context) {
    Recorder& r = *static_cast<Recorder*>(context);
    r.visits.push_back({RowOf(a, *r.first), RowOf(b, *r.second), a.height, a.width});
    EXPECT_EQ(b.height, a.height);
    EXPECT_EQ(a.nPlanes, r.first->nPlanes);
}

// `bands` of `rows` rows each, the last of `lastRows`: ten-row tiles with
// the remainder last, written out from the run's grid description.
std::vector<TileVisit> Grid(int bands, int rows, int lastRows, int width) {
    // For Grid(4, 51, 48, 3), the bands start at rows 0, 51, 102 and 153. Each 51-row band has
    // tiles of 10, 10, 10, 10, 10 and 1 rows, and the 48-row last band has four tiles of 10 and
    // one of 8.
    std::vector<TileVisit> v;
    for (int b = 0; b < bands; ++b) {
        const int start = b * rows, height = b == bands - 1 ? lastRows : rows;
        for (int t = 0; t < height; t += 10) {
            const int h = height - t < 10 ? height - t : 10;
            v.push_back({start + t, start + t, h, width});
        }
    }
    return v;
}

TEST(DoMP, VisitsTheRunsGrid) {
    struct Case {
        int height;
        std::vector<TileVisit> expected;
        size_t calls;
    };
    // In the expected grids, a height of 199 stays one band, while heights of 200 and 201 split
    // into four bands. With 201 rows, the last band holds 201 - 3 * 51 = 48.
    const Case cases[] = {
        {199, Grid(1, 199, 199, 3), 20},  // one band: 19 tiles of 10, one of 9
        {200, Grid(4, 50, 50, 3), 20},    // four bands of 50: five tiles each
        {201, Grid(4, 51, 48, 3), 23},    // 6 + 6 + 6 + 5 tiles
    };
    for (const Case& c : cases) {
        ZoImage first(3, c.height, 3), second(3, c.height, 1);
        Recorder r{&first, &second, {}};
        DoMP(first, second, Record, &r);
        EXPECT_EQ(r.visits.size(), c.calls) << c.height;
        EXPECT_TRUE(r.visits == c.expected) << c.height;
    }
    // Spot checks of the written-out grid itself.
    const std::vector<TileVisit> g201 = Grid(4, 51, 48, 3);
    // Index 5 is the sixth tile of band 0: the single row left over at row 50.
    EXPECT_EQ(g201[5].rows, 1);
    EXPECT_EQ(g201[5].firstRow, 50);
    // Index 22 is the fifth tile of the last band, at 153 + 40 = 193, with the remaining 8 rows.
    EXPECT_EQ(g201[22].firstRow, 193);
    EXPECT_EQ(g201[22].rows, 8);
}

TEST(DoMP, ExceptionFromTheCallbackReachesTheCaller) {
    ZoImage first(2, 30, 1), second(2, 30, 1);
    int calls = 0;
    // The context is the call counter, and the throw happens on the call that raises it to 2.
    auto throwOnSecond = [](ZoImage&, ZoImage&, void* context) {
        if (++*static_cast<int*>(context) == 2) throw std::runtime_error("stop");
    };
    EXPECT_THROW(DoMP(first, second, throwOnSecond, &calls), std::runtime_error);
    // A count of exactly 2 shows that no further tile is visited after the callback throws.
    EXPECT_EQ(calls, 2);
}

TEST(DoMP, RefusesImagesOfDifferentSizes) {
    // A default-constructed image serves as the empty case.
    ZoImage first(4, 20, 1), shorter(4, 19, 1), narrower(3, 20, 1), empty;
    int calls = 0;
    auto count = [](ZoImage&, ZoImage&, void* context) { ++*static_cast<int*>(context); };
    EXPECT_THROW(DoMP(first, shorter, count, &calls), std::invalid_argument);
    EXPECT_THROW(DoMP(first, narrower, count, &calls), std::invalid_argument);
    EXPECT_THROW(DoMP(first, empty, count, &calls), std::invalid_argument);
    // No callback runs for any of the three, so each mismatch is refused before the first tile.
    EXPECT_EQ(calls, 0);
}

}  // namespace
