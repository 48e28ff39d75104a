// Host rows that do not start on a whole sample: 16- and 32-bit samples are
// read and written as their own type, so both the run (tile by tile) and the
// whole-image converters refuse such buffers alike, before touching a byte.
// 8-bit samples start anywhere.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "Dravolimex.h"
#include "WholeImageConverters.h"

namespace {

constexpr std::uint8_t kGuard = 0xA5;
constexpr int kWidth = 19;  // a short tail after the vector-wide pixels
constexpr int kHeight = 13;  // two tiles

int SampleBytes(int depthCode) { return depthCode == 0 ? 1 : depthCode == 1 ? 2 : 4; }

// Rows of kWidth pixels, `extra` bytes after each row's pixels, the first row
// `shift` bytes past an allocation that is aligned for any sample.
struct Rows {
    int depthCode, planes, rowBytes, shift;
    std::vector<std::uint8_t> storage;

    Rows(int depth, int planeCount, int extra, int shiftBytes)
        : depthCode(depth), planes(planeCount), rowBytes(kWidth * planeCount * SampleBytes(depth) + extra),
          shift(shiftBytes), storage(static_cast<std::size_t>(shiftBytes + rowBytes * kHeight + 64), kGuard) {}

    std::uint8_t* Pixels() { return storage.data() + shift; }
    std::uint8_t* Sample(int x, int y, int c) {
        return Pixels() + static_cast<std::ptrdiff_t>(y) * rowBytes + (x * planes + c) * SampleBytes(depthCode);
    }
    // Mid-range samples of every depth, written as bytes.
    void Fill() {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                for (int c = 0; c < planes; ++c) {
                    const int level = (x * 7 + y * 11 + c * 29) % 97;
                    if (depthCode == 0) {
                        *Sample(x, y, c) = static_cast<std::uint8_t>(60 + level);
                    } else if (depthCode == 1) {
                        const std::uint16_t v = static_cast<std::uint16_t>(8000 + 100 * level);
                        std::memcpy(Sample(x, y, c), &v, sizeof v);
                    } else {
                        const float v = 0.25f + static_cast<float>(level) / 256.0f;
                        std::memcpy(Sample(x, y, c), &v, sizeof v);
                    }
                }
    }
    bool Untouched() const {
        for (std::uint8_t b : storage)
            if (b != kGuard) return false;
        return true;
    }
    // The pixels alone, row after row.
    std::vector<std::uint8_t> Packed() {
        std::vector<std::uint8_t> packed;
        const int pixelBytes = kWidth * planes * SampleBytes(depthCode);
        for (int y = 0; y < kHeight; ++y) packed.insert(packed.end(), Sample(0, y, 0), Sample(0, y, 0) + pixelBytes);
        return packed;
    }
};

PS_Database Database(Rows& in, Rows& out) {
    PS_Database db{};
    db.srcPixels = in.Pixels();
    db.dstPixels = out.Pixels();
    db.planeCount = in.planes;
    db.srcRowBytes = in.rowBytes;
    db.dstRowBytes = out.rowBytes;
    db.width = kWidth;
    db.height = kHeight;
    db.depthCode = in.depthCode;
    return db;
}

float const kGains[5] = {1.6f, 0.4f, 1.3f, 0.7f, 2.0f};

Equalizer_Params Settings() {
    Equalizer_Params params{};
    params.kernelType = Kernel::ATROUS;
    params.gains = kGains;
    params.lowPassGain = 1.0f;
    params.intensity = 75.0f;
    params.luminanceOnly = true;
    params.halfOffset = false;
    return params;
}

struct RowsCase {
    const char* name;
    int depthCode;
    int srcExtra, srcShift;  // bytes after each input row; input start past alignment
    int dstExtra, dstShift;
};

void PrintTo(RowsCase const& c, std::ostream* os) { *os << c.name; }

bool WholeSamples(int depthCode, int extra, int shift) {
    return extra % SampleBytes(depthCode) == 0 && shift % SampleBytes(depthCode) == 0;
}

class HostRows : public ::testing::TestWithParam<RowsCase> {
protected:
    bool inputFits() const { return WholeSamples(GetParam().depthCode, GetParam().srcExtra, GetParam().srcShift); }
    bool outputFits() const { return WholeSamples(GetParam().depthCode, GetParam().dstExtra, GetParam().dstShift); }
};

// The run: refused before any byte is written, or, where every row starts on
// a whole sample, the same pixels as from packed, aligned rows.
TEST_P(HostRows, RunRefusesRowsOffWholeSamples) {
    const RowsCase c = GetParam();
    for (int planes : {1, 3}) {
        SCOPED_TRACE(testing::Message() << planes << " planes");
        Rows in(c.depthCode, planes, c.srcExtra, c.srcShift), out(c.depthCode, planes, c.dstExtra, c.dstShift);
        in.Fill();
        const std::vector<std::uint8_t> input = in.storage;
        PS_Database db = Database(in, out);
        Equalizer_Params params = Settings();
        if (!inputFits() || !outputFits()) {
            EXPECT_THROW(Dravolimex(db, params), std::invalid_argument);
            EXPECT_TRUE(out.Untouched());
            EXPECT_EQ(in.storage, input);
            continue;
        }
        Dravolimex(db, params);
        Rows packedIn(c.depthCode, planes, 0, 0), packedOut(c.depthCode, planes, 0, 0);
        packedIn.Fill();
        PS_Database packedDb = Database(packedIn, packedOut);
        Equalizer_Params packedParams = Settings();
        Dravolimex(packedDb, packedParams);
        EXPECT_EQ(out.Packed(), packedOut.Packed());
    }
}

// The whole-image converters, which no run calls, by the same rule.
TEST_P(HostRows, WholeImageConvertersRefuseRowsOffWholeSamples) {
    const RowsCase c = GetParam();
    for (int planes : {1, 3}) {
        SCOPED_TRACE(testing::Message() << planes << " planes");
        Rows in(c.depthCode, planes, c.srcExtra, c.srcShift), out(c.depthCode, planes, c.dstExtra, c.dstShift);
        in.Fill();
        PS_Database db = Database(in, out);
        if (!inputFits()) {
            EXPECT_THROW(delete ConvertFromPS(db), std::invalid_argument);
        } else {
            std::unique_ptr<ZoImage> image(ConvertFromPS(db));
            EXPECT_EQ(image->nPlanes, planes);
        }
        ZoImage image(kWidth, kHeight, planes);
        for (int k = 0; k < planes; ++k)
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    reinterpret_cast<float*>(reinterpret_cast<char*>(image.pPlanes[k]) +
                                             static_cast<std::ptrdiff_t>(y) * image.pSteps[k])[x] = 0.5f;
        if (!outputFits()) {
            EXPECT_THROW(ConvertToPS(image, db), std::invalid_argument);
            EXPECT_TRUE(out.Untouched());
        } else {
            ConvertToPS(image, db);
            EXPECT_FALSE(out.Untouched());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, HostRows,
    ::testing::Values(RowsCase{"Input16OddRowBytes", 1, 1, 0, 0, 0}, RowsCase{"Output16OddRowBytes", 1, 0, 0, 3, 0},
                      RowsCase{"Input16OddStart", 1, 0, 1, 0, 0}, RowsCase{"Output16OddStart", 1, 0, 0, 0, 1},
                      RowsCase{"Input32RowBytesOfHalfSamples", 2, 2, 0, 0, 0},
                      RowsCase{"Output32OddRowBytes", 2, 0, 0, 5, 0}, RowsCase{"Input32StartOffByTwo", 2, 0, 2, 0, 0},
                      RowsCase{"Output32OddStart", 2, 0, 0, 0, 3}, RowsCase{"Both16OddRowBytes", 1, 1, 0, 1, 0},
                      // Whole samples at every depth, and any rows at 8 bits.
                      RowsCase{"Padded16", 1, 6, 2, 2, 4}, RowsCase{"Padded32", 2, 4, 4, 12, 8},
                      RowsCase{"Odd8", 0, 1, 1, 3, 3}),
    [](auto const& info) { return std::string(info.param.name); });

}  // namespace
