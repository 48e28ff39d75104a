// Code paths by processor. The per-sample routines have a baseline path and
// a wider one (AVX2) chosen at run time; both give identical results.
#pragma once

// ---- Test hooks (not IPP; for tests only) ---------------------------------
// Whether this processor runs the wider paths at all.
bool ippTestHasWidePaths();
// Forces the baseline paths while on, so tests can compare the two.
void ippTestBaselineOnly(bool on);
