// Plane-sized blocks come back from a cache of released ones: whatever the
// order of requests and releases, live blocks must be aligned, hold every
// byte asked for, never overlap, and the allocation hooks must still count
// and fail every request.
#include <ipp_alloc.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct LiveBlock {
    Ipp32f* data;
    int step;
    int width, height;
    unsigned char tag;
};

std::size_t Bytes(const LiveBlock& b) { return std::size_t(b.step) * b.height; }

void Fill(const LiveBlock& b) { std::memset(b.data, b.tag, Bytes(b)); }

bool Intact(const LiveBlock& b) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(b.data);
    for (std::size_t i = 0; i < Bytes(b); i += 4093)
        if (p[i] != b.tag) return false;
    return p[Bytes(b) - 1] == b.tag;
}

TEST(LargeBlockCache, LiveBlocksStayDisjointAcrossReuse) {
    // Sizes around the cache's threshold and padded variants of one plane,
    // released and requested in an order that reuses blocks for both larger
    // and smaller requests.
    const int sizes[][2] = {{1100, 1000}, {1132, 1032}, {1100, 1032}, {1102, 1002},
                            {600, 400},   {2200, 1000}, {1100, 1000}, {1116, 1016}};
    const long liveBefore = ippTestLiveBlocks();
    std::vector<LiveBlock> live;
    unsigned char tag = 1;
    for (int round = 0; round < 3; ++round) {
        for (const auto& s : sizes) {
            LiveBlock b{nullptr, 0, s[0], s[1], tag++};
            b.data = ippiMalloc_32f_C1(s[0], s[1], &b.step);
            ASSERT_NE(b.data, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.data) % 64, 0u);
            EXPECT_EQ(b.step, (s[0] * 4 + 63) / 64 * 64);
            Fill(b);
            live.push_back(b);
            for (const LiveBlock& other : live) ASSERT_TRUE(Intact(other)) << other.width << " x " << other.height;
            // Release the block before this one every other time, so that the
            // next request may get a cached block made for another size.
            if (tag % 2 == 0 && live.size() >= 2) {
                ippiFree(live[live.size() - 2].data);
                live.erase(live.end() - 2);
            }
        }
    }
    for (const LiveBlock& b : live) ippiFree(b.data);
    EXPECT_EQ(ippTestLiveBlocks(), liveBefore);
}

TEST(LargeBlockCache, BlocksOfferedBackBetweenRunsServeTheNextRun) {
    // When every large block has come back, the cached pages are offered to
    // the system, which may drop their contents. The next "run" must still
    // get whole, writable blocks that keep what it writes.
    for (int run = 0; run < 3; ++run) {
        std::vector<LiveBlock> live;
        for (int i = 0; i < 4; ++i) {
            LiveBlock b{nullptr, 0, 1500, 1100, static_cast<unsigned char>(16 * run + i + 1)};
            b.data = ippiMalloc_32f_C1(b.width, b.height, &b.step);
            ASSERT_NE(b.data, nullptr);
            Fill(b);
            live.push_back(b);
        }
        for (const LiveBlock& b : live) ASSERT_TRUE(Intact(b)) << "run " << run;
        for (const LiveBlock& b : live) ippiFree(b.data);
    }
}

TEST(LargeBlockCache, InjectedFailureStillFailsWhenABlockIsCached) {
    int step = 0;
    Ipp32f* a = ippiMalloc_32f_C1(1200, 1000, &step);
    ASSERT_NE(a, nullptr);
    ippiFree(a);  // now cached
    ippTestFailNthAllocation(1);
    EXPECT_EQ(ippiMalloc_32f_C1(1200, 1000, &step), nullptr);
    Ipp32f* b = ippiMalloc_32f_C1(1200, 1000, &step);
    EXPECT_NE(b, nullptr);
    ippiFree(b);
}

TEST(LargeBlockCache, MixedReleaseFunctionsAcceptLargeBlocks) {
    int step = 0;
    void* blocks[3] = {ippiMalloc_32f_C1(1500, 1000, &step), ippiMalloc_8u_C1(6000, 1000, &step),
                       ippMalloc(5 << 20)};
    for (void* b : blocks) ASSERT_NE(b, nullptr);
    ippsFree(blocks[0]);
    ippFree(blocks[1]);
    ippiFree(blocks[2]);
    ippFree(nullptr);
}

}  // namespace
