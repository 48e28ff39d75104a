/*
 * Hands out image blocks from global operator new and, where the platform offers MADV_HUGEPAGE,
 * asks the kernel for huge pages over the 2 MiB-aligned span inside the block. Blocks are freed
 * with plain operator delete.
 */
#include "ImageMemory.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace testhost {

namespace {

constexpr std::size_t kHugePage = std::size_t(1) << 21;

}  // namespace

void* AllocateImageMemory(std::size_t bytes) {
    void* block = ::operator new(bytes);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only whole huge pages inside the block; smaller blocks are not worth it.
    if (bytes >= 2 * kHugePage) {
        const auto start = reinterpret_cast<std::uintptr_t>(block);
        // Start is rounded up and end rounded down to 2 MiB: start 0x1000 with 4 MiB gives
        // 0x200000 to 0x400000, one huge page.
        const std::uintptr_t first = (start + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1);
        const std::uintptr_t last = (start + bytes) & ~std::uintptr_t(kHugePage - 1);
        if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#endif
    return block;
}

void ReleaseImageMemory(void* block) noexcept {
    ::operator delete(block);
}

}  // namespace testhost
