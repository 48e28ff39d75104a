/*
 * Lays out one block as a front guard, then `rows` rows of `rowPayload` pixel bytes each followed
 * by `padding` bytes, then a back guard the size of the front one, and fills every byte outside
 * the pixels with kPattern. The pixel bytes come from ImageAllocator's non-filling resize and are
 * never written here. intact() rescans exactly the regions the constructor filled.
 */
#include "GuardedBuffer.h"

#include <algorithm>

namespace testhost {

GuardedBuffer::GuardedBuffer(std::size_t rowPayload, std::int32_t rows, std::size_t padding,
                             std::size_t guard)
    : rowPayload_(rowPayload),
      rowBytes_(rowPayload + padding),
      rows_(rows),
      guard_(guard) {
    // Exactly sized: a read past the last guard byte leaves the allocation.
    storage_.resize(guard + rowBytes_ * static_cast<std::size_t>(rows) + guard);
    unsigned char* base = storage_.data();
    std::fill(base, base + guard_, kPattern);
    // Only each row's padding is patterned; row(y) counts from data(), past the front guard.
    for (std::int32_t y = 0; y < rows_; ++y) std::fill(row(y) + rowPayload_, row(y) + rowBytes_, kPattern);
    // The tail starts right after the last row: with guard 16, rowBytes 10 and 3 rows, it runs
    // from offset 46 to 62.
    unsigned char* tail = data() + rowBytes_ * static_cast<std::size_t>(rows_);
    std::fill(tail, base + storage_.size(), kPattern);
}

bool GuardedBuffer::intact() const {
    auto clean = [](const unsigned char* first, const unsigned char* last) {
        return std::all_of(first, last, [](unsigned char b) { return b == kPattern; });
    };
    const unsigned char* base = storage_.data();
    // Same three regions in the constructor's order; the first changed region ends the scan.
    if (!clean(base, base + guard_)) return false;
    for (std::int32_t y = 0; y < rows_; ++y) {
        const unsigned char* r = row(y);
        if (!clean(r + rowPayload_, r + rowBytes_)) return false;
    }
    const unsigned char* tail = data() + rowBytes_ * static_cast<std::size_t>(rows_);
    return clean(tail, storage_.data() + storage_.size());
}

}  // namespace testhost
