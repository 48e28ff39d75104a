#include "ippFilterSkipZeros.h"

#include <cstdint>
#include <cstring>
#include <emmintrin.h>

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

// Lanes of a vector of samples that rule out leaving zero taps out (see Blocks).
inline __m128i BlockingLanes(__m128 v) {
    const __m128i u = _mm_castps_si128(v);
    const __m128i exponent = _mm_set1_epi32(0x7F800000);
    // As signed numbers, -0 is INT32_MIN and the negative subnormals follow it.
    const __m128i negativeTinyEnd = _mm_set1_epi32(static_cast<int>(0x80800000u));
    return _mm_or_si128(_mm_cmpeq_epi32(_mm_and_si128(u, exponent), exponent), _mm_cmplt_epi32(u, negativeTinyEnd));
}

// Sixteen outputs per step in four registers; every output adds its products
// in the order of the taps given, as the scalar loop for the last outputs
// does. With Check, also tells whether every sample that the first tap read
// allows leaving zero taps out; the check rides on loads the sums make anyway.
// `ahead`, when not null, is the row that the next output row will read for
// the first time: it is prefetched along, a line per step, since the hardware
// does not foresee a jump of a row step.
template <bool Check>
bool FilterTaps(const Ipp32f* const* line, Ipp32f* dst, int width, const Ipp32f* tap, int count,
                const Ipp32f* ahead) {
    __m128i blocked = _mm_setzero_si128();
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        if (ahead) _mm_prefetch(reinterpret_cast<const char*>(ahead + x), _MM_HINT_T0);
        const Ipp32f* s = line[0] + x;
        __m128 t = _mm_set1_ps(tap[0]);
        const __m128 v0 = _mm_loadu_ps(s), v1 = _mm_loadu_ps(s + 4);
        const __m128 v2 = _mm_loadu_ps(s + 8), v3 = _mm_loadu_ps(s + 12);
        if (Check) {
            blocked = _mm_or_si128(blocked, _mm_or_si128(BlockingLanes(v0), BlockingLanes(v1)));
            blocked = _mm_or_si128(blocked, _mm_or_si128(BlockingLanes(v2), BlockingLanes(v3)));
        }
        __m128 a0 = _mm_mul_ps(t, v0);
        __m128 a1 = _mm_mul_ps(t, v1);
        __m128 a2 = _mm_mul_ps(t, v2);
        __m128 a3 = _mm_mul_ps(t, v3);
        for (int k = 1; k < count; ++k) {
            s = line[k] + x;
            t = _mm_set1_ps(tap[k]);
            a0 = _mm_add_ps(a0, _mm_mul_ps(t, _mm_loadu_ps(s)));
            a1 = _mm_add_ps(a1, _mm_mul_ps(t, _mm_loadu_ps(s + 4)));
            a2 = _mm_add_ps(a2, _mm_mul_ps(t, _mm_loadu_ps(s + 8)));
            a3 = _mm_add_ps(a3, _mm_mul_ps(t, _mm_loadu_ps(s + 12)));
        }
        _mm_storeu_ps(dst + x, a0);
        _mm_storeu_ps(dst + x + 4, a1);
        _mm_storeu_ps(dst + x + 8, a2);
        _mm_storeu_ps(dst + x + 12, a3);
    }
    bool allow = _mm_movemask_epi8(blocked) == 0;
    for (; x < width; ++x) {
        Ipp32f acc = tap[0] * line[0][x];
        for (int k = 1; k < count; ++k) acc = acc + tap[k] * line[k][x];
        dst[x] = acc;
    }
    if (Check && width % 16) allow = allow && SamplesAllowSkipping(line[0] + (width - width % 16), width % 16);
    return allow;
}

// Product k of output x reads line[k][x]: the row filter's lines are one
// source row seen from each tap's offset, the column filter's are rows.

// The row filter's lines are one source row seen from each tap's offset.
template <bool Check>
bool RowTaps(const Ipp32f* centre, Ipp32f* dst, int width, const int* index, const Ipp32f* tap, int count) {
    const Ipp32f* line[kMaxDenseTaps];
    for (int k = 0; k < count; ++k) line[k] = centre - index[k];
    return FilterTaps<Check>(line, dst, width, tap, count, nullptr);
}

}  // namespace

void FilterRowTaps(const Ipp32f* centre, Ipp32f* dst, int width, const int* index, const Ipp32f* tap,
                   int count) {
    RowTaps<false>(centre, dst, width, index, tap, count);
}

void FilterColumnTaps(const Ipp32f* const* rows, Ipp32f* dst, int width, const Ipp32f* tap, int count,
                      const Ipp32f* ahead) {
    FilterTaps<false>(rows, dst, width, tap, count, ahead);
}

bool FilterRowSkippingZeros(const Ipp32f* centre, Ipp32f* dst, int width, const SkipZeroTaps& taps) {
    return RowTaps<true>(centre, dst, width, taps.indices(), taps.taps(), taps.count());
}

bool FilterColumnRowSkippingZeros(const Ipp32f* const* rows, Ipp32f* dst, int width,
                                  const SkipZeroTaps& taps, const Ipp32f* ahead) {
    return FilterTaps<true>(rows, dst, width, taps.taps(), taps.count(), ahead);
}
