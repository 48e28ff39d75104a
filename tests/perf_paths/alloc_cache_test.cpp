// Plane-sized blocks come back from a cache of released ones: whatever the
// order of requests and releases, live blocks must be aligned, hold every
// byte asked for, never overlap, and the allocation hooks must still count
// and fail every request.
#include <ipp_alloc.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#ifdef __linux__
#include <sys/resource.h>
#endif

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

// What the process pays for memory: the tests below read the page faults it
// takes and its resident size. Only where the cache runs: Linux builds
// without sanitizers, which give every request fresh memory.
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)

long PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

std::size_t ResidentBytes() {
    long pages = 0, resident = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return std::size_t(resident) * 4096;
}

// Faults taken while every byte of the blocks is written once.
long FaultsToFill(const std::vector<LiveBlock>& blocks) {
    const long before = PageFaults();
    for (const LiveBlock& b : blocks) Fill(b);
    return PageFaults() - before;
}

std::vector<LiveBlock> Allocate(int width, int height, int count) {
    std::vector<LiveBlock> blocks;
    for (int i = 0; i < count; ++i) {
        LiveBlock b{nullptr, 0, width, height, static_cast<unsigned char>(i + 1)};
        b.data = ippiMalloc_32f_C1(width, height, &b.step);
        if (!b.data) ADD_FAILURE() << "no block of " << width << " x " << height;
        else blocks.push_back(b);
    }
    return blocks;
}

void Release(std::vector<LiveBlock>& blocks) {
    for (const LiveBlock& b : blocks) ippiFree(b.data);
    blocks.clear();
}

struct PlaneSize {
    const char* what;
    int width, height;
};

// Planes of every size a run makes: row buffers of a wide image and planes
// of a small image (tens to hundreds of kilobytes), a 800 x 600 plane (1.9
// MB), one just under 4 MiB, and a large one.
const PlaneSize kPlaneSizes[] = {
    {"row buffer of a 6000-wide image", 6000, 10}, {"plane of 320 x 240", 320, 240},
    {"plane of 800 x 600", 800, 600},              {"plane of 1000 x 1000", 1000, 1000},
    {"plane of 3000 x 2000", 3000, 2000},
};

TEST(LargeBlockCache, EverySizeOfPlaneIsReusedWithoutFreshPages) {
    for (const PlaneSize& size : kPlaneSizes) {
        SCOPED_TRACE(size.what);
        std::vector<LiveBlock> run = Allocate(size.width, size.height, 6);
        const long firstFaults = FaultsToFill(run);
        Release(run);  // the last block in use: a run has ended
        // The next run: the same blocks again, and their pages are still there.
        run = Allocate(size.width, size.height, 6);
        const long secondFaults = FaultsToFill(run);
        Release(run);
        EXPECT_GT(firstFaults, 0);
        EXPECT_LE(secondFaults, 2) << "first run " << firstFaults;
    }
}

bool HugePagesOffered() {
    std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(f, modes);
    return !modes.empty() && modes.find("[never]") == std::string::npos;
}

TEST(LargeBlockCache, FreshPlanesComeInHugePages) {
    if (!HugePagesOffered()) GTEST_SKIP() << "the system offers no transparent huge pages";
    // A fresh 800 x 600 plane is 469 small pages or one huge page; a 4000 x
    // 2000 plane 7813 small pages or 16 huge ones. The system may fall back
    // to small pages for some of them when its memory is fragmented, so the
    // bound is a quarter of the small pages.
    for (const PlaneSize& size : {PlaneSize{"800 x 600", 800, 600}, PlaneSize{"4000 x 2000", 4000, 2000}}) {
        SCOPED_TRACE(size.what);
        // A request that no cached block fits empties the cache: the plane
        // after it is fresh memory. (The 108 MB block is never touched.)
        std::vector<LiveBlock> run = Allocate(9000, 3000, 1);
        Release(run);
        run = Allocate(size.width, size.height, 1);
        const long faults = FaultsToFill(run);
        EXPECT_LT(faults, long(Bytes(run.front()) / 4096 / 4));
        Release(run);
    }
}

TEST(LargeBlockCache, ASmallRunAfterALargeOneGivesTheLargeBlocksBack) {
    std::vector<LiveBlock> large = Allocate(4000, 2000, 4);  // 128 MB
    FaultsToFill(large);
    Release(large);
    const std::size_t withLargeCached = ResidentBytes();
    std::vector<LiveBlock> small = Allocate(800, 600, 4);
    FaultsToFill(small);
    // The small run's footprint is its own blocks, not the large run's.
    EXPECT_LT(ResidentBytes() + 100000000, withLargeCached);
    Release(small);
    // And the reverse: the small blocks do not stay next to a large run's.
    large = Allocate(4000, 2000, 4);
    FaultsToFill(large);
    const std::size_t largeRun = ResidentBytes();
    Release(large);
    large = Allocate(4000, 2000, 4);
    FaultsToFill(large);
    EXPECT_LE(ResidentBytes(), largeRun + 4096 * 16);
    Release(large);
}

TEST(LargeBlockCache, RowBuffersDoNotDisplaceCachedPlanes) {
    // Within a run, row buffers come and go while planes are cached: the
    // next planes must still find their blocks.
    std::vector<LiveBlock> planes = Allocate(3000, 2000, 3);
    FaultsToFill(planes);
    std::vector<LiveBlock> held = Allocate(3000, 2000, 1);  // the run goes on
    Release(planes);
    std::vector<LiveBlock> rows = Allocate(6000, 10, 3);
    FaultsToFill(rows);
    Release(rows);
    planes = Allocate(3000, 2000, 3);
    EXPECT_LE(FaultsToFill(planes), 2);
    Release(planes);
    Release(held);
}

#endif

}  // namespace
