// The tap loops of the row and column filters, one copy per vector width,
// chosen at run time. Each copy adds the same products in the same order, so
// all give the same bits.
//
// Output x is the sum, in list order, of tap[k] * line[k][x] for k from 0 to
// count - 1 (count at most kMaxDenseTaps). `ahead` (or null) is the source row
// that the next output row reads first; it is prefetched on the way. With
// `check`, returns whether every sample of line[0][0, width) allows leaving
// zero taps out (see SamplesAllowSkipping); without, returns true.
#pragma once

#include "ipptypes.h"

bool FilterTapsBaseline(const Ipp32f* const* line, Ipp32f* dst, int width, const Ipp32f* tap, int count,
                        const Ipp32f* ahead, bool check);
bool FilterTapsAvx2(const Ipp32f* const* line, Ipp32f* dst, int width, const Ipp32f* tap, int count,
                    const Ipp32f* ahead, bool check);
bool FilterTapsAvx512(const Ipp32f* const* line, Ipp32f* dst, int width, const Ipp32f* tap, int count,
                      const Ipp32f* ahead, bool check);
