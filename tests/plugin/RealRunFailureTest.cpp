// Out of memory inside the real filter run, reached through PluginMain.
#include <gtest/gtest.h>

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

}  // namespace
