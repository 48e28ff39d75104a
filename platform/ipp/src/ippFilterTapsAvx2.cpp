// The row and column filters' tap loops at AVX2 width.
#include "ipp_rows.h"

#define TAPS_TARGET IPPROWS_AVX2
#define TAPS_WIDTH 8
#define TAPS_ENTRY FilterTapsAvx2
#include "ippFilterTaps.inl"
