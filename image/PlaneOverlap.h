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

// Whether the target and the source share memory anywhere but plane for
// plane at the same samples. The target itself, or a view of its planes from
// the same first samples with the same steps, shares its memory so: a member
// that reads a sample before writing the same sample may work in place. Any
// other sharing (a region of the same planes a few rows or columns away, or
// one plane of the target in another plane of the source) would have samples
// overwritten before they are read. `frame` widens the source by that many
// samples on every side, for a member that reads that far beyond it; the
// source then never shares memory at the same samples.
inline bool OverlapsPartly(ZoImage const& target, ZoImage const& source, int frame = 0) {
    if (frame < 0) frame = 0;
    if (target.width < 1 || target.height < 1) return false;  // nothing written
    const std::int64_t sourceColumns = static_cast<std::int64_t>(source.width) + 2 * static_cast<std::int64_t>(frame);
    const std::int64_t sourceRows = static_cast<std::int64_t>(source.height) + 2 * static_cast<std::int64_t>(frame);
    if (sourceColumns < 1 || sourceRows < 1) return false;  // nothing read
    // The bytes from a plane's first sample (less the frame) to the end of
    // its last row, in unsigned arithmetic, which cannot overflow.
    auto span = [](float const* plane, int step, std::int64_t columns, std::int64_t rows, int frame,
                   std::uintptr_t& lo, std::uintptr_t& hi) {
        const std::uintptr_t stepBytes = static_cast<std::uintptr_t>(static_cast<std::intptr_t>(step));
        const std::uintptr_t before = static_cast<std::uintptr_t>(frame) * (stepBytes + sizeof(float));
        lo = reinterpret_cast<std::uintptr_t>(plane) - before;
        hi = lo + static_cast<std::uintptr_t>(rows - 1) * stepBytes + static_cast<std::uintptr_t>(columns) * sizeof(float);
    };
    for (int i = 0; i < target.nPlanes; ++i) {
        if (!target.pPlanes[i]) continue;
        std::uintptr_t tLo, tHi;
        span(target.pPlanes[i], target.pSteps[i], target.width, target.height, 0, tLo, tHi);
        for (int j = 0; j < source.nPlanes; ++j) {
            if (!source.pPlanes[j]) continue;
            std::uintptr_t sLo, sHi;
            span(source.pPlanes[j], source.pSteps[j], sourceColumns, sourceRows, frame, sLo, sHi);
            if (!(tLo < sHi && sLo < tHi)) continue;
            const bool sameSamples = frame == 0 && i == j && target.pPlanes[i] == source.pPlanes[j] &&
                                     target.pSteps[i] == source.pSteps[j];
            if (!sameSamples) return true;
        }
    }
    return false;
}
