#include "ipp_alloc.h"

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::size_t kAlignment = 64;

std::atomic<int> failCountdown{0};
std::atomic<long> liveBlocks{0};

// True when the test hook says this allocation must fail.
bool InjectedFailure() {
    if (failCountdown.load(std::memory_order_relaxed) <= 0) return false;
    return failCountdown.fetch_sub(1, std::memory_order_relaxed) == 1;
}

// Over-allocates from malloc and aligns by hand (aligned_alloc is missing on
// some of our targets); the block's own address sits just below the aligned
// start, where the release finds it. malloc's 8-byte alignment guarantees
// at least 8 bytes of room for it.
void* AlignedBlock(std::uint64_t bytes) {
    if (bytes < 1 || bytes > (std::uint64_t)PTRDIFF_MAX - 2 * kAlignment) return nullptr;
    void* raw = std::malloc((std::size_t)bytes + kAlignment);
    if (!raw) return nullptr;
    std::uintptr_t aligned = ((std::uintptr_t)raw + kAlignment) & ~(std::uintptr_t)(kAlignment - 1);
    ((void**)aligned)[-1] = raw;
    liveBlocks.fetch_add(1, std::memory_order_relaxed);
    return (void*)aligned;
}

void ReleaseBlock(void* ptr) {
    if (!ptr) return;
    liveBlocks.fetch_sub(1, std::memory_order_relaxed);
    std::free(((void**)ptr)[-1]);
}

// A plane of width x height samples of sampleBytes each; the step is stored
// only when the plane is returned.
void* PlaneBlock(int width, int height, int sampleBytes, int* pStepBytes) {
    if (InjectedFailure() || width < 1 || height < 1) return nullptr;
    std::uint64_t step = ((std::uint64_t)width * sampleBytes + kAlignment - 1) & ~(std::uint64_t)(kAlignment - 1);
    if (step > (std::uint64_t)INT_MAX) return nullptr;
    void* block = AlignedBlock(step * (std::uint64_t)height);
    if (block && pStepBytes) *pStepBytes = (int)step;
    return block;
}

void* ByteBlock(int length) {
    if (InjectedFailure() || length < 1) return nullptr;
    return AlignedBlock((std::uint64_t)length);
}

}  // namespace

Ipp8u* ippiMalloc_8u_C1(int width, int height, int* pStepBytes) {
    return (Ipp8u*)PlaneBlock(width, height, 1, pStepBytes);
}
Ipp16u* ippiMalloc_16u_C1(int width, int height, int* pStepBytes) {
    return (Ipp16u*)PlaneBlock(width, height, 2, pStepBytes);
}
Ipp32f* ippiMalloc_32f_C1(int width, int height, int* pStepBytes) {
    return (Ipp32f*)PlaneBlock(width, height, 4, pStepBytes);
}
Ipp32f* ippiMalloc_32f_C3(int width, int height, int* pStepBytes) {
    return (Ipp32f*)PlaneBlock(width, height, 12, pStepBytes);
}
Ipp8u* ippsMalloc_8u(int length) { return (Ipp8u*)ByteBlock(length); }
void* ippMalloc(int length) { return ByteBlock(length); }

void ippiFree(void* ptr) { ReleaseBlock(ptr); }
void ippFree(void* ptr) { ReleaseBlock(ptr); }
void ippsFree(void* ptr) { ReleaseBlock(ptr); }

void ippTestFailNthAllocation(int k) { failCountdown.store(k > 0 ? k : 0, std::memory_order_relaxed); }
long ippTestLiveBlocks() { return liveBlocks.load(std::memory_order_relaxed); }
