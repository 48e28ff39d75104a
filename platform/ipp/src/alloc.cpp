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
// released block of 64 KiB or more waits in a cache for the next request it
// can hold, whatever the image size: the heap would hand such blocks back to
// the system on release (large ones at once, the others when the top of the
// heap is trimmed), and the next run would fault them in again.
// A request that no cached block of its tier fits empties that tier before it
// takes fresh memory, so cached blocks never add to the peak of a run, and
// each tier holds at most kCacheSlots blocks (what one run of the filter has
// in use at its peak). When the last cached-size block in use comes back (a
// run has ended: its two images live from its start to its end), the cached
// pages are offered back to the system, so that the host can have that
// memory between runs. Capacities carry untouched slack, so that one block
// also serves the slightly larger padded planes.
//
// Blocks of 1 MiB and more are mapped in whole 2 MiB pages, aligned to them
// and advised for huge pages: their first touch costs one fault per 2 MiB
// instead of one per 4 KiB, and fewer TLB misses down the columns. Rounding a
// 1 MiB block up to 2 MiB wastes address space but no more time: a huge page
// is cleared faster than 256 small pages are faulted in here. Smaller cached
// blocks (a fraction of a megapixel, or the row buffers of a wide image) keep
// small pages, in a tier of their own, so that such a request never empties
// the planes' tier in the middle of a run.
//
// A cached-size block has a header just below its start: its mapping, its
// tier, then its capacity with the low bit set, which tells it from a small
// block.
constexpr std::uint64_t kCachedBlock = std::uint64_t(1) << 16;  // 64 KiB
constexpr std::uint64_t kHugeBlock = std::uint64_t(1) << 20;    // 1 MiB
constexpr std::uint64_t kHugePage = std::uint64_t(1) << 21;     // 2 MiB
constexpr std::uint64_t kPage = 4096;
constexpr int kCacheSlots = 16;

enum Tier { kPageTier = 0, kHugeTier = 1, kTiers = 2 };

Tier TierOf(std::uint64_t bytes) { return bytes >= kHugeBlock ? kHugeTier : kPageTier; }

std::uint64_t RoundUp(std::uint64_t n, std::uint64_t to) { return (n + to - 1) & ~(to - 1); }

struct LargeHeader {
    void* base;  // start of the mapping (or of the heap block)
    std::uint64_t length;  // bytes mapped
    std::uint64_t tier;
    std::uint64_t taggedCapacity;  // capacity | 1
};

LargeHeader* HeaderOf(void* block) { return (LargeHeader*)block - 1; }
bool IsLarge(void* block) { return (HeaderOf(block)->taggedCapacity & 1) != 0; }
std::uint64_t CapacityOf(void* block) { return HeaderOf(block)->taggedCapacity & ~std::uint64_t(1); }
Tier TierOfBlock(void* block) { return (Tier)HeaderOf(block)->tier; }

// Sanitizer builds take every block from the heap, so that a read past its
// end or a use after release is still caught.
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
constexpr bool kMapBlocks = true;
#else
constexpr bool kMapBlocks = false;
#endif

// Anonymous memory straight from the system; null when there is none. On
// other systems (and in sanitizer builds) the heap stands in for it.
void* MapMemory(std::uint64_t length) {
#ifdef __linux__
    if (kMapBlocks) {
        void* p = mmap(nullptr, (std::size_t)length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return p == MAP_FAILED ? nullptr : p;
    }
#endif
    return std::malloc((std::size_t)length);
}

void UnmapMemory(void* base, std::uint64_t length) {
#ifdef __linux__
    if (kMapBlocks) {
        munmap(base, (std::size_t)length);
        return;
    }
#endif
    (void)length;
    std::free(base);
}

// The whole pages of a huge-tier block, advised for huge pages where the
// system gives them only on request.
void AdviseHugePages(void* block, std::uint64_t capacity) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (kMapBlocks) madvise(block, (std::size_t)capacity, MADV_HUGEPAGE);
#else
    (void)block;
    (void)capacity;
#endif
}

// A block of at least `capacity` bytes. Huge-tier blocks start on a 2 MiB
// boundary and end on one; the header sits in the mapping just below.
void* FreshLargeBlock(std::uint64_t capacity, Tier tier) {
    std::uint64_t const alignment = tier == kHugeTier ? kHugePage : kAlignment;
    capacity = RoundUp(capacity, tier == kHugeTier && kMapBlocks ? kHugePage : kAlignment);
    std::uint64_t const length = RoundUp(capacity + alignment + sizeof(LargeHeader), kPage);
    void* base = MapMemory(length);
    if (!base) return nullptr;
    std::uintptr_t const start = ((std::uintptr_t)base + sizeof(LargeHeader) + alignment - 1) & ~(alignment - 1);
    *HeaderOf((void*)start) = LargeHeader{base, length, (std::uint64_t)tier, capacity | 1};
    if (tier == kHugeTier) AdviseHugePages((void*)start, capacity);
    return (void*)start;
}

void FreeLargeBlock(void* block) { UnmapMemory(HeaderOf(block)->base, HeaderOf(block)->length); }

// Between runs the cached blocks hold no data that matters: the system may
// take their pages back whenever it needs memory, and as long as it does not,
// the next run reuses them without a page fault. Only whole pages inside the
// block are offered.
void OfferToSystem(void* block) {
    std::uintptr_t const first = RoundUp((std::uintptr_t)block, kPage);
    std::uintptr_t const last = ((std::uintptr_t)block + CapacityOf(block)) & ~(std::uintptr_t)(kPage - 1);
    if (last <= first) return;
#if defined(__linux__) && defined(MADV_FREE)
    madvise((void*)first, last - first, MADV_FREE);
#elif defined(_WIN32)
    VirtualAlloc((void*)first, (SIZE_T)(last - first), MEM_RESET, PAGE_READWRITE);
#endif
}

// The released blocks of one tier.
class CacheTier {
public:
    // The cached block that best fits the request, or null.
    void* TakeFitting(std::uint64_t bytes) {
        int best = -1;
        for (int i = 0; i < count_; ++i) {
            const std::uint64_t c = CapacityOf(slots_[i]);
            // Not more than twice the request: a small request must not pin a big block.
            if (c >= bytes && c / 2 <= bytes && (best < 0 || c < CapacityOf(slots_[best]))) best = i;
        }
        if (best < 0) return nullptr;
        void* block = slots_[best];
        slots_[best] = slots_[--count_];
        return block;
    }

    // False when the tier is full; the caller frees the block then.
    bool Keep(void* block) {
        if (count_ == kCacheSlots) return false;
        slots_[count_++] = block;
        return true;
    }

    void OfferAll() {
        for (int i = 0; i < count_; ++i) OfferToSystem(slots_[i]);
    }

    void Empty() {
        while (count_ > 0) FreeLargeBlock(slots_[--count_]);
    }

private:
    void* slots_[kCacheSlots] = {};
    int count_ = 0;
};

class LargeBlockCache {
public:
    void* Take(std::uint64_t bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        Tier const tier = TierOf(bytes);
        void* block = tiers_[tier].TakeFitting(bytes);
        if (!block) {
            tiers_[tier].Empty();
            block = FreshLargeBlock(bytes + bytes / 16, tier);
        }
        if (block) ++inUse_;
        return block;
    }

    void Give(void* block) {
        std::lock_guard<std::mutex> lock(mutex_);
        --inUse_;
        if (!tiers_[TierOfBlock(block)].Keep(block)) FreeLargeBlock(block);
        if (inUse_ == 0)
            for (CacheTier& t : tiers_) t.OfferAll();
    }

    // The module may be unloaded while the host process goes on: the cached
    // blocks go back to the system with it.
    ~LargeBlockCache() {
        cacheClosed.store(true, std::memory_order_relaxed);
        for (CacheTier& t : tiers_) t.Empty();
    }

    // Set once the cache is gone (at exit or unload); a block released after
    // that is freed directly. Constant-initialised and trivially destroyed,
    // so it can be read at any point of the static destruction.
    static std::atomic<bool> cacheClosed;

private:
    std::mutex mutex_;
    CacheTier tiers_[kTiers];
    long inUse_ = 0;  // cached-size blocks handed out through the cache and not yet back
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
    if (bytes < 1 || bytes > (std::uint64_t)PTRDIFF_MAX / 2) return nullptr;
    void* block = bytes < kCachedBlock ? SmallBlock(bytes)
                  : CacheOpen()          ? Cache().Take(bytes)
                                         : FreshLargeBlock(bytes, TierOf(bytes));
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
        FreeLargeBlock(ptr);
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
