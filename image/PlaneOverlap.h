// Whether a member must read its source apart from its target: the one test
// of the memory a target shares with the source (or operand) it is written
// from.
#pragma once

#include <cstdint>

#include "ZoImage.h"

// How a member reads its source, as far as memory shared with its target
// goes.
struct SourceUse {
    // Samples read beyond the source on every side (a border in memory, a
    // filter's frame narrower than its kernel): memory the target must not
    // write before the member has read it.
    int frame = 0;
    // Whether the member never reads a sample of a plane after it has
    // written the same sample of the same plane, so that the target itself
    // may be its source.
    bool inPlace = true;
};

// For a member that moves samples to other places (padding, transposition)
// or writes its target between reads of its operands.
inline constexpr SourceUse kNeverInPlace{0, false};

// Whether the target shares memory with the source, widened by the frame, in
// any way but the one a member that works in place may take: plane for plane
// from the same first samples with the same steps (the target itself, or a view
// of its planes from the same first samples). Such a member writes no more of
// the target than the source's own region (the common part, CommonPart.h). With
// a frame it works in place only where no sample of the frame is one it
// writes, which holds exactly when each row's step spans at least the source's
// width plus the frame: the frame right of a row then ends before the next row
// starts. With a narrower step (rows stored edge to edge) the frame right of a
// row is the start of the next, which the member writes before it reads it
// there, so it reads a copy. Any other sharing (a region of the same planes a
// few rows or columns away, a target beside the source within its frame, one
// plane of the target in another plane of the source) would have samples
// overwritten before they are read.
//
// A source without samples is read nowhere, frame included.
//
// Memory is compared by each plane's span of bytes, from its first sample
// (less the frame) to the end of its last row: a few comparisons per pair of
// planes, at the price of counting rows that merely interleave as shared.
inline bool NeedsSeparateSource(ZoImage const& target, ZoImage const& source, SourceUse use = {}) {
    const int frame = use.frame > 0 ? use.frame : 0;
    if (target.width < 1 || target.height < 1) return false;  // nothing written
    if (source.width < 1 || source.height < 1) return false;  // nothing read
    const std::int64_t sourceColumns = static_cast<std::int64_t>(source.width) + 2 * static_cast<std::int64_t>(frame);
    const std::int64_t sourceRows = static_cast<std::int64_t>(source.height) + 2 * static_cast<std::int64_t>(frame);
    const std::int64_t rowWithFrameBytes = (static_cast<std::int64_t>(source.width) + frame) * std::int64_t{sizeof(float)};
    // In unsigned arithmetic, which cannot overflow.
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
            const bool sameSamples = use.inPlace && i == j && target.pPlanes[i] == source.pPlanes[j] &&
                                     target.pSteps[i] == source.pSteps[j];
            const bool frameClear = frame == 0 || source.pSteps[j] >= rowWithFrameBytes;
            if (!(sameSamples && frameClear)) return true;
        }
    }
    return false;
}
