#include "ippFilterSkipZeros.h"

#include <cstdint>
#include <cstring>
#include <emmintrin.h>

namespace {

// Accumulators live in a local block so that the compiler knows they alias
// nothing and vectorizes the fixed-length loops completely.
constexpr int kBlock = 512;

template <int N>
inline void Start(Ipp32f* acc, const Ipp32f* s, Ipp32f t) {
    for (int k = 0; k < N; ++k) acc[k] = t * s[k];
}

template <int N>
inline void Accumulate(Ipp32f* acc, const Ipp32f* s, Ipp32f t) {
    for (int k = 0; k < N; ++k) acc[k] = acc[k] + t * s[k];
}

inline void Start(Ipp32f* acc, const Ipp32f* s, Ipp32f t, int n) {
    for (int k = 0; k < n; ++k) acc[k] = t * s[k];
}

inline void Accumulate(Ipp32f* acc, const Ipp32f* s, Ipp32f t, int n) {
    for (int k = 0; k < n; ++k) acc[k] = acc[k] + t * s[k];
}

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

void FilterRowSkippingZeros(const Ipp32f* centre, Ipp32f* dst, int width, const SkipZeroTaps& taps) {
    alignas(64) Ipp32f acc[kBlock];
    const int kept = taps.count();
    int x = 0;
    for (; x + kBlock <= width; x += kBlock) {
        Start<kBlock>(acc, centre + x - taps.index(0), taps.tap(0));
        for (int k = 1; k < kept; ++k) Accumulate<kBlock>(acc, centre + x - taps.index(k), taps.tap(k));
        std::memcpy(dst + x, acc, sizeof acc);
    }
    if (x < width) {
        const int rest = width - x;
        Start(acc, centre + x - taps.index(0), taps.tap(0), rest);
        for (int k = 1; k < kept; ++k) Accumulate(acc, centre + x - taps.index(k), taps.tap(k), rest);
        std::memcpy(dst + x, acc, sizeof(Ipp32f) * rest);
    }
}

void FilterColumnRowSkippingZeros(const Ipp32f* const* rows, Ipp32f* dst, int width,
                                  const SkipZeroTaps& taps) {
    alignas(64) Ipp32f acc[kBlock];
    const int kept = taps.count();
    int x = 0;
    for (; x + kBlock <= width; x += kBlock) {
        Start<kBlock>(acc, rows[0] + x, taps.tap(0));
        for (int k = 1; k < kept; ++k) Accumulate<kBlock>(acc, rows[k] + x, taps.tap(k));
        std::memcpy(dst + x, acc, sizeof acc);
    }
    if (x < width) {
        const int rest = width - x;
        Start(acc, rows[0] + x, taps.tap(0), rest);
        for (int k = 1; k < kept; ++k) Accumulate(acc, rows[k] + x, taps.tap(k), rest);
        std::memcpy(dst + x, acc, sizeof(Ipp32f) * rest);
    }
}
