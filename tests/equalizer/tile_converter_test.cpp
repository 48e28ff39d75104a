// Tile converters: host rows to float planes and back, checked against bytes
// and values written out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "TileConverters.h"

namespace {

// Padding and temporaries start filled with this byte, so any byte that differs after a call was
// written by the converter.
constexpr std::uint8_t kGuard = 0xA5;

// Host rows of `width` pixels of `channels` samples, with guard bytes after
// each row.
template <typename T>
struct HostRows {
    // rowBytes leaves three samples of padding per row: width 5, three channels of 16 bits gives
    // (15 + 3) x 2 = 36 bytes, 30 of them samples.
    int width, height, channels, rowBytes;
    std::vector<std::uint8_t> bytes;
    HostRows(int w, int h, int c)
        : width(w), height(h), channels(c), rowBytes(static_cast<int>((w * c + 3) * sizeof(T))),
          bytes(static_cast<std::size_t>(rowBytes) * h, kGuard) {}
    // Samples are read and written by memcpy from the byte vector rather than through a typed
    // pointer into it.
    T Get(int x, int y, int c) const {
        T v;
        std::memcpy(&v, &bytes[y * rowBytes + (x * channels + c) * sizeof(T)], sizeof(T));
        return v;
    }
    void Set(int x, int y, int c, T v) { std::memcpy(&bytes[y * rowBytes + (x * channels + c) * sizeof(T)], &v, sizeof(T)); }
    // Only the padding after each row's width x channels samples is checked; the samples
    // themselves may be written.
    bool GuardsIntact() const {
        for (int y = 0; y < height; ++y)
            for (int i = static_cast<int>(width * channels * sizeof(T)); i < rowBytes; ++i)
                if (bytes[y * rowBytes + i] != kGuard) return false;
        return true;
    }
};

// Three band temporaries of width x 10 samples, filled with guard bytes.
struct Temporaries {
    std::vector<std::uint8_t> storage[3];
    void* buffers[3];
    int steps[3];
    Temporaries(int width, int sampleBytes) {
        for (int k = 0; k < 3; ++k) {
            // Each temporary's step is its row of samples plus 8 bytes, over 10 rows: width 5 at 2
            // bytes gives 18 x 10 = 180 bytes.
            steps[k] = width * sampleBytes + 8;
            storage[k].assign(static_cast<std::size_t>(steps[k]) * 10, kGuard);
            buffers[k] = storage[k].data();
        }
    }
    // Every byte, padding included, must still be the guard, so any write to temporary k fails.
    bool Untouched(int k) const {
        for (std::uint8_t b : storage[k])
            if (b != kGuard) return false;
        return true;
    }
};

// The step is in bytes, so the row offset is applied through a char pointer before x indexes
// floats.
float& At(ZoImage& image, int plane, int x, int y) {
    return reinterpret_cast<float*>(reinterpret_cast<char*>(image.pPlanes[plane]) +
                                    static_cast<std::ptrdiff_t>(y) * image.pSteps[plane])[x];
}

using Converter = void (*)(ZoImage&, void**, int*, void*, int);

// Samples come in as their integer values (no scaling here), plane k from
// channel k; a one-plane tile leaves the temporaries alone.
TEST(FromHost, IntegerSamplesKeepTheirValues) {
    // Sample values are x x 1000 + y x 100 + c, e.g. 4300 at pixel (4,3) of plane 0, so a sample
    // read from a wrong pixel or channel cannot match.
    for (int channels : {1, 2, 3}) {
        SCOPED_TRACE(channels);
        HostRows<std::uint16_t> host(5, 4, channels);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                for (int c = 0; c < channels; ++c) host.Set(x, y, c, static_cast<std::uint16_t>(x * 1000 + y * 100 + c));
        host.Set(4, 3, channels - 1, 65535);  // no limit at the host's full scale
        ZoImage tile(5, 4, channels);
        Temporaries temporaries(5, 2);
        FromPS16(tile, temporaries.buffers, temporaries.steps, host.bytes.data(), host.rowBytes);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                for (int c = 0; c < channels; ++c) EXPECT_EQ(At(tile, c, x, y), host.Get(x, y, c));
        EXPECT_EQ(At(tile, channels - 1, 4, 3), 65535.0f);
        // One plane must leave all three temporaries untouched; two planes must leave temporary 2
        // untouched; for three planes no rule on temporaries is checked.
        if (channels == 1) {
            for (int k = 0; k < 3; ++k) EXPECT_TRUE(temporaries.Untouched(k));
        }
        if (channels == 2) {
            EXPECT_TRUE(temporaries.Untouched(2));
        }
    }
}

TEST(FromHost, EightBitThreePlanes) {
    HostRows<std::uint8_t> host(3, 2, 3);
    // Interleaved pixels split into planes: row 0 pixel 1 (4, 5, 6) gives 4, 5 and 6 at x = 1; the
    // 255 checks that bytes are taken as unsigned.
    std::uint8_t const bytes[2][9] = {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {255, 0, 128, 10, 20, 30, 40, 50, 60}};
    for (int y = 0; y < 2; ++y) std::memcpy(&host.bytes[y * host.rowBytes], bytes[y], 9);
    ZoImage tile(3, 2, 3);
    Temporaries temporaries(3, 1);
    FromPS8(tile, temporaries.buffers, temporaries.steps, host.bytes.data(), host.rowBytes);
    float const planes[3][2][3] = {{{1, 4, 7}, {255, 10, 40}}, {{2, 5, 8}, {0, 20, 50}}, {{3, 6, 9}, {128, 30, 60}}};
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_EQ(At(tile, c, x, y), planes[c][y][x]);
}

// Floats are copied bit for bit, NaN payloads, infinities and -0 included.
TEST(FloatSamples, CopiedBitForBitBothWays) {
    // 1e-40f is subnormal. Position (x + y + c) % 6 gives each plane the six values in a shifted
    // order.
    float const specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), -0.0f, 1e-40f, 3.5f};
    for (int channels : {1, 2, 3}) {
        SCOPED_TRACE(channels);
        HostRows<float> host(6, 2, channels), back(6, 2, channels);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 6; ++x)
                for (int c = 0; c < channels; ++c) host.Set(x, y, c, specials[(x + y + c) % 6]);
        ZoImage tile(6, 2, channels);
        Temporaries temporaries(6, 4);
        FromPS32(tile, temporaries.buffers, temporaries.steps, host.bytes.data(), host.rowBytes);
        ToPS32(tile, temporaries.buffers, temporaries.steps, back.bytes.data(), back.rowBytes);
        // Both buffers start all guard, so byte equality covers the padding of back too.
        EXPECT_EQ(back.bytes, host.bytes);
        if (channels != 2) {
            for (int k = 0; k < 3; ++k) EXPECT_TRUE(temporaries.Untouched(k));
        }
    }
}

// The expectations are doubles so CheckToHost can pick either column through a member pointer and
// compare it with an 8-bit or 16-bit sample.
struct ToHostCase {
    float value;
    double expected8;
    double expected16;
};

// Toward zero, then saturated: the converters keep 65535 as their limit.
ToHostCase const kToHostCases[] = {
    {254.9f, 254, 254},   {255.7f, 255, 255}, {-3.2f, 0, 0},      {32768.9f, 255, 32768},
    {70000.0f, 255, 65535}, {0.99f, 0, 0},    {std::numeric_limits<float>::quiet_NaN(), 0, 0},
};

template <typename T>
void CheckToHost(Converter convert, int channels, double ToHostCase::*expected) {
    // The tile is one column per case (7). Plane c at column x holds case (x + c) % 7, e.g. plane
    // 2 at x = 6 holds 255.7, so mixing planes up changes a result.
    int const n = static_cast<int>(sizeof(kToHostCases) / sizeof(kToHostCases[0]));
    HostRows<T> host(n, 2, channels);
    ZoImage tile(n, 2, channels);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < n; ++x)
            for (int c = 0; c < channels; ++c) At(tile, c, x, y) = kToHostCases[(x + c) % n].value;
    Temporaries temporaries(n, sizeof(T));
    convert(tile, temporaries.buffers, temporaries.steps, host.bytes.data(), host.rowBytes);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < n; ++x)
            for (int c = 0; c < channels; ++c)
                EXPECT_EQ(host.Get(x, y, c), kToHostCases[(x + c) % n].*expected)
                    << "value " << kToHostCases[(x + c) % n].value << " plane " << c;
    EXPECT_TRUE(host.GuardsIntact());
    // The temporaries are required to stay untouched only for a one-plane tile.
    if (channels == 1) {
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(temporaries.Untouched(k));
    }
}

TEST(ToHost, TruncatesAndSaturates) {
    for (int channels : {1, 2, 3}) {
        SCOPED_TRACE(channels);
        // The sample type must match the converter, and the member pointer picks that width's
        // column.
        CheckToHost<std::uint8_t>(ToPS8, channels, &ToHostCase::expected8);
        CheckToHost<std::uint16_t>(ToPS16, channels, &ToHostCase::expected16);
    }
}

// A short last tile converts its own rows only: the host rows below it and
// the temporaries' other rows stay as they were.
TEST(ToHost, ShortTileWritesOnlyItsRows) {
    // The host has five rows and the tile three, so rows 3 and 4 must still read as the guard
    // value, 165, while row y of plane c reads 10 x c + y, e.g. 21 for plane 2 row 1.
    HostRows<std::uint8_t> host(4, 5, 3);
    ZoImage tile(4, 3, 3);
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) At(tile, c, x, y) = static_cast<float>(10 * c + y);
    Temporaries temporaries(4, 1);
    ToPS8(tile, temporaries.buffers, temporaries.steps, host.bytes.data(), host.rowBytes);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 3; ++c) EXPECT_EQ(host.Get(x, y, c), y < 3 ? 10 * c + y : kGuard);
    // Rows 0 to 2 of each temporary may be written; from row 3 on every byte must still be the
    // guard.
    for (int k = 0; k < 3; ++k)
        for (std::size_t i = 3 * temporaries.steps[k]; i < temporaries.storage[k].size(); ++i)
            ASSERT_EQ(temporaries.storage[k][i], kGuard);
}

// Tiles of more than three planes take the three-plane path: three samples per
// host pixel, planes 0 to 2, and the planes beyond them left alone. There are
// only three temporaries, so nothing may be asked of a fourth.
template <typename T>
void CheckFourPlaneTile(Converter from, Converter to) {
    // Values 20y + 4x + c reach at most 58, so they fit every sample type; plane 3 is filled with
    // -7 to show the converter into the tile leaves it alone.
    HostRows<T> host(5, 3, 3), back(5, 3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            for (int c = 0; c < 3; ++c) host.Set(x, y, c, static_cast<T>(20 * y + 4 * x + c));
    ZoImage tile(5, 3, 4);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) At(tile, 3, x, y) = -7.0f;
    Temporaries temporaries(5, sizeof(T));
    from(tile, temporaries.buffers, temporaries.steps, host.bytes.data(), host.rowBytes);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            for (int c = 0; c < 3; ++c) EXPECT_EQ(At(tile, c, x, y), 20 * y + 4 * x + c);
            EXPECT_EQ(At(tile, 3, x, y), -7.0f);
        }
    to(tile, temporaries.buffers, temporaries.steps, back.bytes.data(), back.rowBytes);
    // A three-channel round trip that matches host byte for byte, padding included, shows plane 3
    // did not reach the host rows.
    EXPECT_EQ(back.bytes, host.bytes);
}

TEST(FourPlaneTile, TakesTheThreePlanePath) {
    CheckFourPlaneTile<std::uint8_t>(FromPS8, ToPS8);
    CheckFourPlaneTile<std::uint16_t>(FromPS16, ToPS16);
    CheckFourPlaneTile<float>(FromPS32, ToPS32);
}

}  // namespace
