// Where a sample beyond the edge of a run of n samples comes from, for the
// border kinds that fold back into the run. Internal to the filters.
#pragma once

#include <cstdint>

namespace ipp_detail {

inline std::int64_t ReplicateIndex(std::int64_t i, std::int64_t n) {
    return i < 0 ? 0 : (i >= n ? n - 1 : i);
}

// Reflection about the edge sample without repeating it (..., 2, 1, 0, 1, 2,
// ...), folded as often as needed for windows wider than the run.
inline std::int64_t MirrorIndex(std::int64_t i, std::int64_t n) {
    if (n == 1) return 0;
    const std::int64_t period = 2 * (n - 1);
    std::int64_t j = i % period;
    if (j < 0) j += period;
    return j < n ? j : period - j;
}

// Rounds a byte pointer up to a 64-byte boundary.
template <typename T>
inline T* AlignUp64(void* p) {
    const std::uintptr_t a = (reinterpret_cast<std::uintptr_t>(p) + 63) & ~std::uintptr_t(63);
    return reinterpret_cast<T*>(a);
}

}  // namespace ipp_detail
