// Text dumps, the packed copy and the test pattern of ZoImage.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "ZoImage.h"

namespace {

float& At(ZoImage& image, int plane, int x, int y) {
    return reinterpret_cast<float*>(reinterpret_cast<char*>(image.pPlanes[plane]) +
                                    static_cast<std::ptrdiff_t>(y) * image.pSteps[plane])[x];
}

class DumpFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir = ::testing::TempDir() + "dravolimex_dump_" + std::to_string(getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        path = dir + ".txt";
    }
    void TearDown() override { std::remove(path.c_str()); }

    std::string Contents() const {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void Put(std::string const& text) const {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    std::string dir, path;
};

// ---------------------------------------------------------------------------
// Write

TEST_F(DumpFile, WritesHeightWidthOneThenPlaneZeroWithThirtyDecimals) {
    ZoImage image(2, 1, 1);
    At(image, 0, 0, 0) = 0.5f;
    At(image, 0, 1, 0) = 0.25f;
    image.Write(path.c_str());
    EXPECT_EQ(Contents(),
              "1\n2\n1\n"
              "0.500000000000000000000000000000\n"
              "0.250000000000000000000000000000\n");
}

TEST_F(DumpFile, WritesRowsInOrderAndPlaneZeroOnly) {
    ZoImage image(2, 2, 3);
    const float plane0[4] = {-1.0f, 0.1f, 3.0f, -0.0f};
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < 4; ++i) At(image, p, i % 2, i / 2) = p == 0 ? plane0[i] : 42.0f;
    image.Write(path.c_str());
    // 0.1f is exactly 0.100000001490116119384765625.
    EXPECT_EQ(Contents(),
              "2\n2\n1\n"
              "-1.000000000000000000000000000000\n"
              "0.100000001490116119384765625000\n"
              "3.000000000000000000000000000000\n"
              "-0.000000000000000000000000000000\n");
}

TEST_F(DumpFile, ReplacesAnExistingFile) {
    Put(std::string(1000, 'x'));
    ZoImage image(1, 1, 1);
    At(image, 0, 0, 0) = 2.0f;
    image.Write(path.c_str());
    EXPECT_EQ(Contents(), "1\n1\n1\n2.000000000000000000000000000000\n");
}

TEST_F(DumpFile, NameIsNeverAFormat) {
    const std::string odd = dir + "%s%n%d.txt";
    ZoImage image(1, 1, 1);
    At(image, 0, 0, 0) = 1.0f;
    image.Write(odd.c_str());
    std::ifstream in(odd, std::ios::binary);
    EXPECT_TRUE(in.good());
    std::remove(odd.c_str());
}

TEST_F(DumpFile, FailuresToOpenOrWriteThrow) {
    ZoImage image(4, 4, 1);
    for (int i = 0; i < 16; ++i) At(image, 0, i % 4, i / 4) = 0.5f;
    EXPECT_ANY_THROW(image.Write((dir + "/no/such/dir/file.txt").c_str()));
    EXPECT_ANY_THROW(image.Write(nullptr));
    // The device accepts the open and refuses every byte (buffered output
    // surfaces the error at the latest when the file is closed).
    if (std::FILE* probe = std::fopen("/dev/full", "wb")) {
        std::fclose(probe);
        EXPECT_ANY_THROW(image.Write("/dev/full"));
    }
}

// ---------------------------------------------------------------------------
// Reading a dump back

TEST_F(DumpFile, WriteThenReadGivesBackTheSameValues) {
    const float values[] = {0.5f, -1.0f, 0.1f, 1e-20f, 123456.789f, 1e30f, -3.25e-7f,
                            std::numeric_limits<float>::infinity(), 0.0f};
    ZoImage image(3, 3, 2);
    for (int i = 0; i < 9; ++i) At(image, 0, i % 3, i / 3) = values[i];
    image.Write(path.c_str());
    ZoImage back(path.c_str());
    ASSERT_EQ(back.nPlanes, 1);
    ASSERT_EQ(back.width, 3);
    ASSERT_EQ(back.height, 3);
    EXPECT_EQ(back.ownership, ZoImage::OwnsPlanes);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(At(back, 0, i % 3, i / 3), values[i]) << i;
}

// Thirty decimals after up to 39 integer digits and a sign: the longest lines
// Write makes, 71 characters for -FLT_MAX, must read back too.
TEST_F(DumpFile, LargestMagnitudesSurviveTheRoundTrip) {
    const float values[] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(), 1e31f,
                            -1e31f};
    ZoImage image(4, 1, 1);
    for (int x = 0; x < 4; ++x) At(image, 0, x, 0) = values[x];
    image.Write(path.c_str());
    ZoImage back(path.c_str());
    ASSERT_EQ(back.width, 4);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(At(back, 0, x, 0), values[x]) << x;
}

TEST_F(DumpFile, NaNSurvivesTheRoundTrip) {
    ZoImage image(1, 1, 1);
    At(image, 0, 0, 0) = std::numeric_limits<float>::quiet_NaN();
    image.Write(path.c_str());
    ZoImage back(path.c_str());
    EXPECT_TRUE(std::isnan(At(back, 0, 0, 0)));
}

TEST_F(DumpFile, MalformedDumpsAreRefused) {
    struct Bad {
        const char* text;
        bool headerValid;  // a plane may be allocated before the fault shows
    };
    const Bad bad[] = {
        {"", false},                                   // nothing
        {"2\n", false},                                // header cut short
        {"0\n2\n1\n", false},                          // no rows
        {"1\n-2\n1\n0.5\n0.5\n", false},               // negative width
        {"1\n2\n3\n0.5\n0.5\n", false},                // not a one-plane dump
        {"1\nx\n1\n0.5\n0.5\n", false},                // not a number
        {"1\n2.5\n1\n0.5\n0.5\n", false},              // not an integer
        {"100000\n100000\n1\n0.5\n", false},           // absurd size, and short
        {"99999999999999999999\n1\n1\n0.5\n", false},  // overflows
        {"1\n2\n1\n0.5\n", true},                     // one sample short
        {"1\n2\n1\n0.5\n0.5\n0.5\n", true},           // one sample too many
        {"1\n2\n1\n0.5\n0.5abc\n", true},             // trailing garbage in a sample
        // a value longer than any line Write makes
        {"1\n1\n1\n0.5000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000001\n", true},
    };
    for (const Bad& b : bad) {
        Put(b.text);
        const int planesBefore = ZoImagePlaneCounter();
        const long blocksBefore = ippTestLiveBlocks();
        EXPECT_ANY_THROW(ZoImage image(path.c_str())) << '"' << b.text << '"';
        EXPECT_EQ(ippTestLiveBlocks(), blocksBefore) << '"' << b.text << '"';
        if (!b.headerValid) {
            EXPECT_EQ(ZoImagePlaneCounter(), planesBefore) << '"' << b.text << '"';
        }
    }
    std::remove(path.c_str());
    EXPECT_ANY_THROW(ZoImage image(path.c_str()));  // missing file
}

TEST_F(DumpFile, ReadsAnyWhitespaceBetweenValues) {
    Put("1 2\r\n1\t0.75\n-2");
    ZoImage image(path.c_str());
    ASSERT_EQ(image.width, 2);
    EXPECT_EQ(At(image, 0, 0, 0), 0.75f);
    EXPECT_EQ(At(image, 0, 1, 0), -2.0f);
}

// A sample rounds once, as single precision does: the largest float is
// 2^128 - 2^104, and every value below halfway to 2^128 (2^128 - 2^103,
// 340282356779733661637539395458142568448) reads as it; only values from
// there up are infinite.
TEST_F(DumpFile, ValuesNearTheEndOfTheFloatRangeRoundOnce) {
    const float largest = std::numeric_limits<float>::max(), inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* text;
        float value;
    } cases[] = {
        {"3.4028235e+38", largest},  // the largest float, spelled shortest
        {"3.40282356e+38", largest},
        {"3.4028234e38", largest},
        {"-3.4028235e+38", -largest},
        {"340282356779733661637539395458142568447", largest},  // just below halfway
        {"340282356779733661637539395458142568448", inf},      // halfway: rounds to even, 2^128
        {"3.4028236e38", inf},
        {"1e40", inf},
        {"-1e300", -inf},
        {"1e-45", 0x1p-149f},  // the smallest float
        {"1e-46", 0.0f},       // below half of it
    };
    for (const auto& c : cases) {
        Put(std::string("1\n1\n1\n") + c.text + "\n");
        ZoImage image(path.c_str());
        EXPECT_EQ(At(image, 0, 0, 0), c.value) << c.text;
    }
}

// ---------------------------------------------------------------------------
// CopyToMatlab

TEST(CopyToMatlab, PacksPlanesThenRowsWithoutRowPadding) {
    ZoImage image(3, 2, 2);
    for (int p = 0; p < 2; ++p)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) At(image, p, x, y) = static_cast<float>(100 * p + 10 * y + x);
    std::vector<float> out(13, -1.0f);
    image.CopyToMatlab(out.data());
    const float expected[13] = {0, 1, 2, 10, 11, 12, 100, 101, 102, 110, 111, 112, -1};
    for (int i = 0; i < 13; ++i) EXPECT_EQ(out[i], expected[i]) << i;
}

// ---------------------------------------------------------------------------
// CrossIt_I

struct CrossCase {
    const char* name;
    int width, height, lineWidth;
    std::vector<const char*> rows;  // '0' where the pattern zeroes a sample
};

TEST(CrossIt, ZeroesTheDiagonalsAndTheBandBesideTheCentre) {
    const CrossCase cases[] = {
        // c = 2; the falling diagonal stops at column 4 after row 1; the
        // centre band is column 5 alone.
        {"8 x 4, width 2", 8, 4, 2, {"00..00..", "..0000..", "..0000..", "00..00.."}},
        // c = 2; the centre band is empty.
        {"10 x 5, width 1", 10, 5, 1,
         {"0.......0.", "..0...0...", "....0.....", "..0...0...", "0.......0."}},
        {"width 0", 6, 3, 0, {"......", "......", "......"}},
        {"negative width", 6, 3, -2, {"......", "......", "......"}},
    };
    for (const CrossCase& c : cases) {
        ZoImage image(c.width, c.height, 3);
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) At(image, p, x, y) = 1.0f;
        image.CrossIt_I(c.lineWidth);
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x)
                    EXPECT_EQ(At(image, p, x, y), c.rows[y][x] == '0' ? 0.0f : 1.0f)
                        << c.name << ": plane " << p << " row " << y << " column " << x;
    }
}

TEST(CrossIt, TooWideALineStaysInsideItsRows) {
    // Width 6 on a 10-pixel row reaches one column past the row's end with
    // the centre band. Rows are packed without padding and followed by
    // sentinels, so such a write would show in the next row's first column
    // (which the pattern leaves alone in rows 1 and 2) or past the image.
    const int w = 10, h = 4;
    std::vector<float> buffer(w * h + 4, 1.0f);
    ZoImage image(buffer.data(), {w, h}, 1);
    image.CrossIt_I(6);
    const char* rows[h] = {"0000000000", "..00000000", "..00000000", "0000000000"};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(buffer[y * w + x], rows[y][x] == '0' ? 0.0f : 1.0f) << y << " " << x;
    for (int i = w * h; i < w * h + 4; ++i) EXPECT_EQ(buffer[i], 1.0f);
}

}  // namespace
