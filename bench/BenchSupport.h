// Shared measuring helpers of the benchmarks: the unit U (one memcpy of a
// 6000 x 4000 float plane), memcpy times of arbitrary byte counts, and the
// process's peak resident memory, huge pages and page faults.
#pragma once

#include <cstddef>

constexpr int kBenchWidth = 6000;
constexpr int kBenchHeight = 4000;

// Median wall time in seconds of one memcpy of `bytes` between two buffers
// that have been touched before (so no page faults are timed). Measured once
// per byte count and process, then remembered.
double MemcpySeconds(std::size_t bytes);

// One memcpy of a fixed number of bytes between two touched buffers, timed
// on demand: benchmarks time it next to the work they measure, so that both
// see the same load on the machine's memory.
class MemcpyProbe {
public:
    explicit MemcpyProbe(std::size_t bytes);
    ~MemcpyProbe();
    MemcpyProbe(MemcpyProbe const&) = delete;
    MemcpyProbe& operator=(MemcpyProbe const&) = delete;

    double Seconds();  // one timed copy
    std::size_t footprint() const { return 2 * bytes_; }

private:
    std::size_t bytes_;
    char* src_;
    char* dst_;
};

// U: the median time of one memcpy of a 6000 x 4000 float plane (96 MB).
double UnitSeconds();

// Peak resident memory of the process in bytes (VmHWM). ResetPeakResident
// lowers the mark to the current resident size, so a later PeakResidentBytes
// reports the peak of what ran in between; returns false where the kernel
// does not allow it.
bool ResetPeakResident();
std::size_t PeakResidentBytes();
std::size_t CurrentResidentBytes();

// Anonymous memory of the process backed by transparent huge pages, in bytes
// (AnonHugePages of /proc/self/smaps_rollup; 0 where the kernel lacks it).
std::size_t AnonHugePageBytes();

// Page faults the process has taken so far (minor and major).
long PageFaults();

// Seconds to write `bytes` of fresh memory once, mapped from the system in
// 2 MiB-aligned huge pages where it gives them (as the allocator's plane
// blocks are): what fresh memory costs at this moment. 0 where there is no
// such mapping.
double FreshMemorySeconds(std::size_t bytes);
