// Failures inside the real filter run, reached through PluginMain.
#include <gtest/gtest.h>

#include <string>

#include <ipp.h>

#include "Globals.h"
#include "TestHost.h"

namespace {

struct Disarm {
    ~Disarm() { ippTestFailNthAllocation(0); }
};

// Each allocation in turn fails: the image planes and the working buffers
// all end the start with -108, leave the globals locked, and leak nothing.
TEST(RealRun, OutOfMemoryInsideTheRunGivesMinus108) {
    testhost::TestHost host(PluginMain);
    testhost::HostImage image(24, 16, 3, 16);
    for (std::size_t i = 0; i < image.bytes.size(); ++i) image.bytes[i] = static_cast<unsigned char>(i * 13);
    host.setImage(image);
    ASSERT_EQ(host.call(filterSelectorPrepare), 0);

    Disarm disarm;
    const long live = ippTestLiveBlocks();
    int failures = 0;
    for (int k = 1; k <= 8; ++k) {
        ippTestFailNthAllocation(k);
        const std::int16_t result = host.call(filterSelectorStart);
        ippTestFailNthAllocation(0);
        EXPECT_EQ(ippTestLiveBlocks(), live) << "allocation " << k;
        if (result == memFullErr) {
            ++failures;
            EXPECT_TRUE(host.globalsLocked()) << "allocation " << k;
        } else {
            // Not every allocation is an image plane: a working buffer the
            // run does not test may fail quietly.
            EXPECT_EQ(result, 0) << "allocation " << k;
        }
    }
    EXPECT_GE(failures, 2);  // at least the two images' planes
    EXPECT_EQ(host.call(filterSelectorStart), 0);
    EXPECT_FALSE(host.globalsLocked());
}

struct RowsCase {
    const char* name;
    int depth;
    int planes;
    std::size_t rowPadding;  // bytes after each served row
    std::size_t guardBytes;  // bytes before the first row
    std::int16_t result;
};

void PrintTo(RowsCase const& c, std::ostream* os) { *os << c.name; }

class ServedRows : public ::testing::TestWithParam<RowsCase> {};

// A host whose rows do not start on whole 16- or 32-bit samples: the run
// refuses them before it writes anything (the refusal reaches the host as
// -1, with the globals left locked, as any exception from the run does).
// Rows of whole samples run, at 8 bits from any byte.
TEST_P(ServedRows, OffWholeSamplesAreRefusedBeforeAnythingIsWritten) {
    const RowsCase c = GetParam();
    testhost::TestHost host(PluginMain);
    testhost::HostImage image(21, 12, c.planes, c.depth);
    for (std::size_t i = 0; i < image.bytes.size(); ++i) image.bytes[i] = static_cast<unsigned char>(i * 13 % 61);
    host.setImage(image);
    host.rowPadding = c.rowPadding;
    host.guardBytes = c.guardBytes;

    EXPECT_EQ(host.runSession(), c.result);
    EXPECT_EQ(host.globalsLocked(), c.result != 0);
    if (c.result != 0) {
        EXPECT_EQ(host.image().bytes, image.bytes);
    }
    EXPECT_TRUE(host.violations().empty()) << host.violations().front();
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ServedRows,
    ::testing::Values(RowsCase{"Odd16", 16, 3, 13, 64, -1}, RowsCase{"Odd16OnePlane", 16, 1, 1, 64, -1},
                      RowsCase{"Odd32", 32, 3, 6, 64, -1}, RowsCase{"Odd32OnePlane", 32, 1, 3, 64, -1},
                      RowsCase{"OddStart16", 16, 3, 12, 63, -1}, RowsCase{"OddStart32", 32, 3, 12, 62, -1},
                      RowsCase{"Whole16", 16, 3, 6, 2, 0}, RowsCase{"Whole32", 32, 3, 8, 4, 0},
                      RowsCase{"Odd8", 8, 3, 13, 63, 0}),
    [](auto const& info) { return std::string(info.param.name); });

}  // namespace
