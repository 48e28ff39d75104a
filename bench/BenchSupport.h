// Shared measuring helpers of the benchmarks: the unit U (one memcpy of a
// 6000 x 4000 float plane), memcpy times of arbitrary byte counts, and the
// process's peak resident memory.
#pragma once

#include <cstddef>

constexpr int kBenchWidth = 6000;
constexpr int kBenchHeight = 4000;

// Median wall time in seconds of one memcpy of `bytes` between two buffers
// that have been touched before (so no page faults are timed). Measured once
// per byte count and process, then remembered.
double MemcpySeconds(std::size_t bytes);

// U: the median time of one memcpy of a 6000 x 4000 float plane (96 MB).
double UnitSeconds();

// Peak resident memory of the process in bytes (VmHWM). ResetPeakResident
// lowers the mark to the current resident size, so a later PeakResidentBytes
// reports the peak of what ran in between; returns false where the kernel
// does not allow it.
bool ResetPeakResident();
std::size_t PeakResidentBytes();
std::size_t CurrentResidentBytes();
