#include "ippFilterSkipZeros.h"

#include <cstdint>
#include <cstring>
#include <emmintrin.h>

#include "ippFilterTaps.h"
#include "ipp_rows.h"

namespace {

// Bits of a sample that rule out leaving zero taps out: all exponent bits set
// (infinity, NaN), or sign set with a zero exponent (-0, negative subnormal).
inline bool Blocks(std::uint32_t u) {
    return (u & 0x7F800000u) == 0x7F800000u || (u - 0x80000000u) < 0x00800000u;
}

}  // namespace

SkipZeroTaps::SkipZeroTaps(const Ipp32f* taps, int kernelSize) {
    int zeros = 0;
    for (int i = 0; i < kernelSize; ++i) {
        const Ipp32f t = taps[i];
        if (t == 0.0f) {
            ++zeros;
            continue;
        }
        // A negative tap, or one so small that its product with a normal sample
        // can underflow, could make a -0 product out of ordinary samples.
        if (!(t >= 0x1p-20f && t <= 3.40282347e+38f) || count_ == kMaxKept) return;
        index_[count_] = i;
        tap_[count_] = t;
        ++count_;
    }
    // The first tap starts every sum and must be one of the kept ones (a zero
    // product there could be -0); a kernel without zeros gains nothing.
    usable_ = count_ > 0 && index_[0] == 0 && zeros > 0;
}

bool SamplesAllowSkipping(const Ipp32f* p, std::ptrdiff_t len) {
    const __m128i exponent = _mm_set1_epi32(0x7F800000);
    // As signed numbers, -0 is INT32_MIN and the negative subnormals follow it.
    const __m128i negativeTinyEnd = _mm_set1_epi32(static_cast<int>(0x80800000u));
    __m128i blocked = _mm_setzero_si128();
    std::ptrdiff_t i = 0;
    for (; i + 4 <= len; i += 4) {
        const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i special = _mm_cmpeq_epi32(_mm_and_si128(u, exponent), exponent);
        const __m128i negativeTiny = _mm_cmplt_epi32(u, negativeTinyEnd);
        blocked = _mm_or_si128(blocked, _mm_or_si128(special, negativeTiny));
    }
    bool any = _mm_movemask_epi8(blocked) != 0;
    for (; i < len; ++i) {
        std::uint32_t u;
        std::memcpy(&u, p + i, sizeof u);
        any = any || Blocks(u);
    }
    return !any;
}

const int* DenseIndices() {
    struct Table {
        int index[kMaxDenseTaps];
        Table() {
            for (int i = 0; i < kMaxDenseTaps; ++i) index[i] = i;
        }
    };
    static const Table table;
    return table.index;
}

namespace {

// The widest copy of the tap loops that this processor runs.
bool FilterTaps(const Ipp32f* const* line, Ipp32f* dst, int width, const Ipp32f* tap, int count,
                const Ipp32f* ahead, bool check) {
    switch (ipprows::WidestPath()) {
        case ipprows::kAvx512: return FilterTapsAvx512(line, dst, width, tap, count, ahead, check);
        case ipprows::kAvx2: return FilterTapsAvx2(line, dst, width, tap, count, ahead, check);
        default: return FilterTapsBaseline(line, dst, width, tap, count, ahead, check);
    }
}

// Product k of output x reads line[k][x]: the row filter's lines are one
// source row seen from each tap's offset, the column filter's are rows.
bool RowTaps(const Ipp32f* centre, Ipp32f* dst, int width, const int* index, const Ipp32f* tap, int count,
             bool check) {
    const Ipp32f* line[kMaxDenseTaps];
    for (int k = 0; k < count; ++k) line[k] = centre - index[k];
    return FilterTaps(line, dst, width, tap, count, nullptr, check);
}

}  // namespace

void FilterRowTaps(const Ipp32f* centre, Ipp32f* dst, int width, const int* index, const Ipp32f* tap,
                   int count) {
    RowTaps(centre, dst, width, index, tap, count, false);
}

void FilterColumnTaps(const Ipp32f* const* rows, Ipp32f* dst, int width, const Ipp32f* tap, int count,
                      const Ipp32f* ahead) {
    FilterTaps(rows, dst, width, tap, count, ahead, false);
}

bool FilterRowSkippingZeros(const Ipp32f* centre, Ipp32f* dst, int width, const SkipZeroTaps& taps) {
    return RowTaps(centre, dst, width, taps.indices(), taps.taps(), taps.count(), true);
}

bool FilterColumnRowSkippingZeros(const Ipp32f* const* rows, Ipp32f* dst, int width,
                                  const SkipZeroTaps& taps, const Ipp32f* ahead) {
    return FilterTaps(rows, dst, width, taps.taps(), taps.count(), ahead, true);
}
