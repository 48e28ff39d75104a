// The row and column filters' tap loops at AVX-512 width.
#include "ipp_rows.h"

#define TAPS_TARGET IPPROWS_AVX512
#define TAPS_WIDTH 16
#define TAPS_ENTRY FilterTapsAvx512
#include "ippFilterTaps.inl"
