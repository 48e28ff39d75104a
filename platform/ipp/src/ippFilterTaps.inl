// The row and column filters' tap loops, compiled once per vector width (see
// ippFilterTaps.h) by a translation unit that defines TAPS_TARGET (the
// function attribute of an instruction set), TAPS_WIDTH (the floats in one of
// its registers) and TAPS_ENTRY (the name of its entry point). Every helper
// carries the attribute: wide vector code in a helper without it would be
// split into narrow or scalar operations before the helper is inlined.
#include <cstdint>
#include <cstring>

#include "ippFilterSkipZeros.h"
#include "ippFilterTaps.h"
#include "ipp_rows.h"

namespace {

typedef Ipp32f TapSamples __attribute__((vector_size(4 * TAPS_WIDTH)));
typedef std::int32_t TapBits __attribute__((vector_size(4 * TAPS_WIDTH)));

// Samples are read where they lie: rows need not be aligned.
TAPS_TARGET IPPROWS_INLINE void Load(TapSamples& v, const Ipp32f* p) {
    std::memcpy(&v, p, sizeof v);
}

// Every lane := s. s - (+0) is s itself for every s, -0 and NaN included, and
// is compiled as a broadcast (a loop over the lanes is not, at -O3).
TAPS_TARGET IPPROWS_INLINE void Splat(TapSamples& v, Ipp32f s) {
    v = s - TapSamples{};
}

// ORs into `blocked` the lanes of v that rule out leaving zero taps out: all
// exponent bits set (infinity, NaN), or -0 and the negative subnormals, which
// as signed numbers are INT32_MIN and those just above it.
TAPS_TARGET IPPROWS_INLINE void MarkBlockingLanes(TapBits& blocked, const TapSamples& v) {
    TapBits u;
    std::memcpy(&u, &v, sizeof u);
    const std::int32_t exponent = 0x7F800000;
    const std::int32_t negativeTinyEnd = static_cast<std::int32_t>(0x80800000u);
    blocked |= ((u & exponent) == exponent) | (u < negativeTinyEnd);
}

// G registers of outputs from x on: every output adds its products in the
// order of the taps given, as the scalar loop for the last outputs does. With
// Check, marks in `blocked` the samples that the first tap reads.
template <int G, bool Check>
TAPS_TARGET IPPROWS_INLINE void TapsStep(const Ipp32f* const* line, Ipp32f* dst, int x, const Ipp32f* tap,
                                         int count, TapBits& blocked) {
    TapSamples acc[G], t;
    Splat(t, tap[0]);
    for (int g = 0; g < G; ++g) {
        TapSamples v;
        Load(v, line[0] + x + g * TAPS_WIDTH);
        if (Check) MarkBlockingLanes(blocked, v);
        acc[g] = t * v;
    }
    for (int k = 1; k < count; ++k) {
        const Ipp32f* s = line[k] + x;
        Splat(t, tap[k]);
        for (int g = 0; g < G; ++g) {
            TapSamples v;
            Load(v, s + g * TAPS_WIDTH);
            acc[g] = acc[g] + t * v;
        }
    }
    for (int g = 0; g < G; ++g) std::memcpy(dst + x + g * TAPS_WIDTH, &acc[g], sizeof acc[g]);
}

// Outputs in steps of four registers, then of one, then one at a time: no
// load reaches past output width - 1 of any line. With Check, also tells
// whether every sample that the first tap read allows leaving zero taps out;
// the check rides on loads the sums make anyway. `ahead`, when not null, is
// the row that the next output row will read for the first time: it is
// prefetched along, a cache line per 16 outputs, since the hardware does not
// foresee a jump of a row step.
template <bool Check>
TAPS_TARGET bool FilterTapsAtWidth(const Ipp32f* const* line, Ipp32f* dst, int width, const Ipp32f* tap,
                                   int count, const Ipp32f* ahead) {
    constexpr int kGroup = 4, kStep = kGroup * TAPS_WIDTH;
    TapBits blocked{};
    int x = 0;
    for (; x + kStep <= width; x += kStep) {
        if (ahead)
            for (int j = 0; j < kStep; j += 16) __builtin_prefetch(ahead + x + j, 0, 3);
        TapsStep<kGroup, Check>(line, dst, x, tap, count, blocked);
    }
    for (; x + TAPS_WIDTH <= width; x += TAPS_WIDTH) TapsStep<1, Check>(line, dst, x, tap, count, blocked);
    bool allow = true;
    for (int i = 0; i < TAPS_WIDTH; ++i) allow = allow && blocked[i] == 0;
    if (Check && x < width) allow = allow && SamplesAllowSkipping(line[0] + x, width - x);
    for (; x < width; ++x) {
        Ipp32f acc = tap[0] * line[0][x];
        for (int k = 1; k < count; ++k) acc = acc + tap[k] * line[k][x];
        dst[x] = acc;
    }
    return allow;
}

}  // namespace

bool TAPS_ENTRY(const Ipp32f* const* line, Ipp32f* dst, int width, const Ipp32f* tap, int count,
                const Ipp32f* ahead, bool check) {
    return check ? FilterTapsAtWidth<true>(line, dst, width, tap, count, ahead)
                 : FilterTapsAtWidth<false>(line, dst, width, tap, count, ahead);
}
