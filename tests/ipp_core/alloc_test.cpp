/*
 * Tests the allocators of ipp_alloc.h. Plane allocators must return 64-byte aligned blocks whose
 * row step is the row bytes rounded up to 64, and must refuse empty or overflowing sizes without
 * storing a step. The byte allocators must give aligned blocks, and the three release functions
 * must accept each other's blocks and null. A table of allocator lambdas lets the plane tests loop
 * over sample types. The last test arms the hook that fails the Nth allocation and reads the
 * live-block count; it frees its blocks and ends with the hook disarmed.
 */
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <ipp_alloc.h>

namespace {

struct PlaneAllocator {
    const char* name;
    std::function<void*(int, int, int*)> allocate;
    // Bytes per pixel, used to predict the step: 12 for three float channels.
    int sampleBytes;
};

const PlaneAllocator kPlaneAllocators[] = {
    {"8u_C1", [](int w, int h, int* s) { return (void*)ippiMalloc_8u_C1(w, h, s); }, 1},
    {"16u_C1", [](int w, int h, int* s) { return (void*)ippiMalloc_16u_C1(w, h, s); }, 2},
    {"32f_C1", [](int w, int h, int* s) { return (void*)ippiMalloc_32f_C1(w, h, s); }, 4},
    {"32f_C3", [](int w, int h, int* s) { return (void*)ippiMalloc_32f_C3(w, h, s); }, 12},
};

// An address is 64-byte aligned only when its low six bits are all zero.
bool Aligned64(const void* p) { return ((std::uintptr_t)p & 63) == 0; }

TEST(PlaneAllocation, AlignedBlocksWithRowStepRoundedUpTo64Bytes) {
    for (const auto& a : kPlaneAllocators) {
        for (int width : {1, 15, 16, 17, 100, 1021}) {
            SCOPED_TRACE(std::string(a.name) + " width " + std::to_string(width));
            // Starting at -1 shows whether the allocator stored a step at all.
            int step = -1;
            void* p = a.allocate(width, 7, &step);
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(Aligned64(p));
            const int rowBytes = width * a.sampleBytes;
            // Example: 32f_C3 at width 17 has 204 row bytes, and (204 + 63) / 64 * 64 gives 256.
            EXPECT_EQ(step, (rowBytes + 63) / 64 * 64);
            // Every byte of the block is ours: ASan flags a short block here.
            std::memset(p, 0xA5, (std::size_t)step * 7);
            ippiFree(p);
        }
    }
}

// The tile converters pass one step for three buffers of one width.
TEST(PlaneAllocation, EqualWidthsGiveEqualStepsWhateverTheHeight) {
    for (const auto& a : kPlaneAllocators) {
        SCOPED_TRACE(a.name);
        int s1 = 0, s2 = 0, s3 = 0;
        void* p1 = a.allocate(333, 10, &s1);
        void* p2 = a.allocate(333, 1, &s2);
        void* p3 = a.allocate(333, 57, &s3);
        EXPECT_EQ(s1, s2);
        EXPECT_EQ(s1, s3);
        ippiFree(p1);
        ippsFree(p2);  // the release functions accept each other's blocks
        ippFree(p3);
    }
}

TEST(PlaneAllocation, RefusesEmptyAndOverflowingRequestsWithoutStoringAStep) {
    // Zero and negative sides are empty. With even 1-byte samples, rounding INT_MAX up to a
    // multiple of 64 passes what an int step can hold.
    struct Case {
        int width, height;
    } cases[] = {{0, 5}, {5, 0}, {-1, 5}, {5, -1}, {INT_MAX, 1}};  // a row step past INT_MAX bytes
    for (const auto& a : kPlaneAllocators) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(a.name) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
            // No allocator stores -7, so an unchanged step proves that a refused call wrote
            // nothing.
            int step = -7;
            EXPECT_EQ(a.allocate(c.width, c.height, &step), nullptr);
            EXPECT_EQ(step, -7);
        }
    }
}

TEST(ByteAllocation, AlignedAndNullForEmptyLengths) {
    Ipp8u* b = ippsMalloc_8u(1000);
    void* m = ippMalloc(3);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(Aligned64(b));
    EXPECT_TRUE(Aligned64(m));
    ippsFree(b);
    ippFree(m);
    // Lengths 0 and -4 must give null, and every release function must accept null.
    EXPECT_EQ(ippsMalloc_8u(0), nullptr);
    EXPECT_EQ(ippMalloc(-4), nullptr);
    ippiFree(nullptr);
    ippFree(nullptr);
    ippsFree(nullptr);
}

TEST(AllocationTestHooks, FailsExactlyTheKthAllocationAndCountsLiveBlocks) {
    const long live = ippTestLiveBlocks();
    // Calls are counted from the arming. The first two calls succeed, the third (ippMalloc)
    // returns null and the fourth succeeds again, which leaves three extra live blocks.
    ippTestFailNthAllocation(3);
    int step;
    void* first = ippiMalloc_32f_C1(8, 8, &step);
    void* second = ippsMalloc_8u(16);
    void* third = ippMalloc(16);
    void* fourth = ippiMalloc_8u_C1(8, 8, &step);
    EXPECT_NE(first, nullptr);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(third, nullptr);
    EXPECT_NE(fourth, nullptr);
    EXPECT_EQ(ippTestLiveBlocks(), live + 3);
    ippiFree(first);
    ippsFree(second);
    ippFree(fourth);
    EXPECT_EQ(ippTestLiveBlocks(), live);

    // A refused request counts as an allocation too.
    ippTestFailNthAllocation(2);
    // With the hook armed at 2, the refused ippMalloc(0) is call one, so the ippMalloc(8) that
    // follows is the failing second call.
    EXPECT_EQ(ippMalloc(0), nullptr);
    EXPECT_EQ(ippMalloc(8), nullptr);

    ippTestFailNthAllocation(1);
    // Arming at 1 and then at 0 checks that the later value replaces the earlier one, so the next
    // allocation succeeds.
    ippTestFailNthAllocation(0);  // disarmed
    void* p = ippMalloc(8);
    EXPECT_NE(p, nullptr);
    ippFree(p);
}

}  // namespace
