// Code paths by processor. The per-sample routines have a baseline path and
// wider ones (AVX2, AVX-512) chosen at run time; all give identical results.
#pragma once

// ---- Test hooks (not IPP; for tests only) ---------------------------------
// The widest path this processor runs: 0 baseline, 1 AVX2, 2 AVX-512.
int ippTestWidestPath();
// Runs no path wider than `widest` (0, 1 or 2) until called again; a
// negative value lifts the limit. Tests compare the paths this way.
void ippTestLimitPaths(int widest);
