#include "ipp_alloc.h"

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#ifdef __linux__
#include <sys/mman.h>
#endif
#ifdef _WIN32
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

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
// at least 8 bytes of room for it, and makes that word's low bit 0.
void* SmallBlock(std::uint64_t bytes) {
    void* raw = std::malloc((std::size_t)bytes + kAlignment);
    if (!raw) return nullptr;
    std::uintptr_t aligned = ((std::uintptr_t)raw + kAlignment) & ~(std::uintptr_t)(kAlignment - 1);
    ((void**)aligned)[-1] = raw;
    return (void*)aligned;
}

// Plane-sized blocks. A filter run makes and drops dozens of planes of nearly
// one size, and fresh memory costs a page fault per page on first touch: on
// virtual machines that is many times the work done on the plane. So a
// released large block waits in a cache for the next request it can hold.
// A request that no cached block fits empties the cache before it takes fresh
// memory, so cached blocks never add to the peak of a run, and the cache holds
// at most kCacheSlots blocks (what one run of the filter has in use at its
// peak). When the last large block in use comes back (a run has ended: its
// two images live from its start to its end), the cached pages are offered
// back to the system, so that the host can have that memory between runs.
// Capacities carry untouched slack, so that one block also serves the
// slightly larger padded planes.
//
// A large block has a header just below its start: the raw pointer, then its
// capacity with the low bit set, which tells it from a small block.
constexpr std::uint64_t kLargeBlock = std::uint64_t(1) << 22;  // 4 MiB
constexpr std::uintptr_t kLargeAlignment = std::uintptr_t(1) << 21;  // 2 MiB, a huge page
constexpr int kCacheSlots = 16;

struct LargeHeader {
    void* raw;
    std::uint64_t taggedCapacity;  // capacity | 1
};

LargeHeader* HeaderOf(void* block) { return (LargeHeader*)block - 1; }
bool IsLarge(void* block) { return (HeaderOf(block)->taggedCapacity & 1) != 0; }
std::uint64_t CapacityOf(void* block) { return HeaderOf(block)->taggedCapacity & ~std::uint64_t(1); }

void* FreshLargeBlock(std::uint64_t capacity) {
    capacity = (capacity + kAlignment - 1) & ~std::uint64_t(kAlignment - 1);
    if (capacity > (std::uint64_t)PTRDIFF_MAX - 2 * kLargeAlignment) return nullptr;
    void* raw = std::malloc((std::size_t)capacity + kLargeAlignment);
    if (!raw) return nullptr;
    std::uintptr_t aligned =
        ((std::uintptr_t)raw + sizeof(LargeHeader) + kLargeAlignment - 1) & ~(kLargeAlignment - 1);
    LargeHeader* header = (LargeHeader*)aligned - 1;
    header->raw = raw;
    header->taggedCapacity = capacity | 1;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Fewer faults on first touch, and fewer TLB misses down the columns.
    madvise((void*)aligned, (std::size_t)capacity & ~(std::size_t)(kLargeAlignment - 1), MADV_HUGEPAGE);
#endif
    return (void*)aligned;
}

// Between runs the cached blocks hold no data that matters: the system may
// take their pages back whenever it needs memory, and as long as it does not,
// the next run reuses them without a page fault.
void OfferToSystem(void* block) {
    const std::uint64_t pages = CapacityOf(block) & ~std::uint64_t(kLargeAlignment - 1);
    if (pages == 0) return;
#if defined(__linux__) && defined(MADV_FREE)
    madvise(block, (std::size_t)pages, MADV_FREE);
#elif defined(_WIN32)
    VirtualAlloc(block, (SIZE_T)pages, MEM_RESET, PAGE_READWRITE);
#endif
}

class LargeBlockCache {
public:
    void* Take(std::uint64_t bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        int best = -1;
        for (int i = 0; i < count_; ++i) {
            const std::uint64_t c = CapacityOf(slots_[i]);
            // Not more than twice the request: a small request must not pin a big block.
            if (c >= bytes && c / 2 <= bytes && (best < 0 || c < CapacityOf(slots_[best]))) best = i;
        }
        void* block;
        if (best >= 0) {
            block = slots_[best];
            slots_[best] = slots_[--count_];
        } else {
            EmptyLocked();
            block = FreshLargeBlock(bytes + bytes / 16);
        }
        if (block) ++inUse_;
        return block;
    }

    void Give(void* block) {
        std::lock_guard<std::mutex> lock(mutex_);
        --inUse_;
        if (count_ < kCacheSlots)
            slots_[count_++] = block;
        else
            std::free(HeaderOf(block)->raw);
        if (inUse_ == 0)
            for (int i = 0; i < count_; ++i) OfferToSystem(slots_[i]);
    }

    // The module may be unloaded while the host process goes on: the cached
    // blocks go back to the heap with it.
    ~LargeBlockCache() {
        cacheClosed.store(true, std::memory_order_relaxed);
        EmptyLocked();
    }

    // Set once the cache is gone (at exit or unload); a block released after
    // that is freed directly. Constant-initialised and trivially destroyed,
    // so it can be read at any point of the static destruction.
    static std::atomic<bool> cacheClosed;

private:
    void EmptyLocked() {
        while (count_ > 0) std::free(HeaderOf(slots_[--count_])->raw);
    }

    std::mutex mutex_;
    void* slots_[kCacheSlots] = {};
    int count_ = 0;
    long inUse_ = 0;  // large blocks handed out through the cache and not yet back
};

// Sanitizer builds give every request fresh memory, so that a use after
// release is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCacheLargeBlocks = false;
#else
constexpr bool kCacheLargeBlocks = true;
#endif

std::atomic<bool> LargeBlockCache::cacheClosed{false};

LargeBlockCache& Cache() {
    static LargeBlockCache cache;
    return cache;
}

bool CacheOpen() { return kCacheLargeBlocks && !LargeBlockCache::cacheClosed.load(std::memory_order_relaxed); }

void* AlignedBlock(std::uint64_t bytes) {
    if (bytes < 1 || bytes > (std::uint64_t)PTRDIFF_MAX - 2 * kLargeAlignment) return nullptr;
    void* block = bytes < kLargeBlock ? SmallBlock(bytes)
                  : CacheOpen()         ? Cache().Take(bytes)
                                        : FreshLargeBlock(bytes);
    if (block) liveBlocks.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void ReleaseBlock(void* ptr) {
    if (!ptr) return;
    liveBlocks.fetch_sub(1, std::memory_order_relaxed);
    if (!IsLarge(ptr))
        std::free(((void**)ptr)[-1]);
    else if (CacheOpen())
        Cache().Give(ptr);
    else
        std::free(HeaderOf(ptr)->raw);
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
