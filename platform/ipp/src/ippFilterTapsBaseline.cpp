// The row and column filters' tap loops at the baseline (SSE) width.
#include "ipp_rows.h"

#define TAPS_TARGET
#define TAPS_WIDTH 4
#define TAPS_ENTRY FilterTapsBaseline
#include "ippFilterTaps.inl"
