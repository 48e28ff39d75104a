// The row and column filters' short path for kernels with zero taps between
// their non-zero ones (the à-trous kernels: three non-zero taps of up to 33).
//
// Leaving out a product tap * sample with a zero tap changes a sum only when
// the product is not finite (an infinite or NaN sample) or when the partial
// sum is -0 and the left-out product +0. When the first tap is non-zero and
// every non-zero tap lies in [2^-20, FLT_MAX], the partial sum can only be -0
// if a sample is -0 or a negative subnormal.
// So a line of samples without such values, and without infinities and NaNs,
// gives bit for bit the same sums with the zero taps left out; any other
// line keeps the full sum.
#pragma once

#include <cstddef>

#include "ipptypes.h"

class SkipZeroTaps {
public:
    static constexpr int kMaxKept = 8;

    // Remembers the non-zero taps in tap order when the kernel qualifies.
    SkipZeroTaps(const Ipp32f* taps, int kernelSize);

    // True when the kernel has zero taps worth leaving out, its first tap is
    // non-zero and its other taps lie in [2^-20, FLT_MAX].
    bool usable() const { return usable_; }
    int count() const { return count_; }
    int index(int k) const { return index_[k]; }
    Ipp32f tap(int k) const { return tap_[k]; }
    const int* indices() const { return index_; }
    const Ipp32f* taps() const { return tap_; }

private:
    bool usable_ = false;
    int count_ = 0;
    int index_[kMaxKept] = {};
    Ipp32f tap_[kMaxKept] = {};
};

// True when no sample of p[0, len) is infinite, NaN, -0 or a negative subnormal.
bool SamplesAllowSkipping(const Ipp32f* p, std::ptrdiff_t len);

// Kernels up to this size also take the register-blocked loops below for
// their full sums; DenseIndices() lists 0 to kMaxDenseTaps - 1.
constexpr int kMaxDenseTaps = 64;
const int* DenseIndices();

// One output row of the row filter from the taps listed: output x is the sum,
// in list order, of tap[k] * centre[x - index[k]].
void FilterRowTaps(const Ipp32f* centre, Ipp32f* dst, int width, const int* index, const Ipp32f* tap,
                   int count);
// One output row of the column filter: the sum, in list order, of tap[k] * rows[k][x].
// `ahead` (or null) is the source row that the next output row reads first; it
// is prefetched on the way.
void FilterColumnTaps(const Ipp32f* const* rows, Ipp32f* dst, int width, const Ipp32f* tap, int count,
                      const Ipp32f* ahead);

// One output row of the row filter with the zero taps left out: tap i reads
// centre[x - i], the kept taps summed in tap order from the first. Returns
// false, the row then holding unfinished sums, when a sample at centre[0,
// width) rules skipping out (the caller has checked the samples before them).
bool FilterRowSkippingZeros(const Ipp32f* centre, Ipp32f* dst, int width, const SkipZeroTaps& taps);

// One output row of the column filter: kept tap k reads rows[k][x]. Returns
// false, with unfinished sums, when a sample of rows[0] rules skipping out.
bool FilterColumnRowSkippingZeros(const Ipp32f* const* rows, Ipp32f* dst, int width,
                                  const SkipZeroTaps& taps, const Ipp32f* ahead);
