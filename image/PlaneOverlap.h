// Whether two images look into the same memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ZoImage.h"

// Composite operations that write their target between reads of their
// operands give wrong results when the target shares memory with an operand
// (the image itself, or a view of it); they detect that and work on a copy.
inline bool PlanesOverlap(ZoImage const& a, ZoImage const& b) {
    auto span = [](ZoImage const& im, int i, std::uintptr_t& lo, std::uintptr_t& hi) {
        lo = reinterpret_cast<std::uintptr_t>(im.pPlanes[i]);
        hi = lo + static_cast<std::uintptr_t>(im.height > 0 ? im.height - 1 : 0) *
                      static_cast<std::uintptr_t>(im.pSteps[i]) +
             static_cast<std::uintptr_t>(im.width > 0 ? im.width : 0) * sizeof(float);
    };
    for (int i = 0; i < a.nPlanes; ++i) {
        std::uintptr_t aLo, aHi;
        span(a, i, aLo, aHi);
        for (int j = 0; j < b.nPlanes; ++j) {
            std::uintptr_t bLo, bHi;
            span(b, j, bLo, bHi);
            if (aLo < bHi && bLo < aHi) return true;
        }
    }
    return false;
}
