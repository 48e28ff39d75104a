/*
 * Times memory traffic and reads the process's memory figures for the benchmarks. MemcpySeconds
 * measures a copy once per byte count and remembers the median, while MemcpyProbe owns two touched
 * buffers and times one copy each time it is asked. Both go through TimeOnce, which times nothing
 * but the memcpy. The memory readers parse "Name: N kB" lines from /proc and return bytes.
 * FreshMemorySeconds maps, touches and unmaps its own huge-page-aligned region on every call.
 */
#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include <sys/mman.h>
#include <sys/resource.h>

namespace {

// Only the memcpy sits between the two clock reads, so allocating and filling the buffers is never
// counted.
double TimeOnce(void* dst, void const* src, std::size_t bytes) {
    auto const start = std::chrono::steady_clock::now();
    std::memcpy(dst, src, bytes);
    auto const stop = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(stop - start).count();
}

// A "Name:  N kB" field of a /proc file, in bytes.
std::size_t ProcField(char const* path, char const* name) {
    std::FILE* f = std::fopen(path, "r");
    // An unreadable file gives 0, the same as a field that is not there, because kb keeps its
    // initial 0.
    if (!f) return 0;
    char line[256];
    std::size_t kb = 0;
    std::size_t const len = std::strlen(name);
    while (std::fgets(line, sizeof line, f)) {
        // The check for ':' right after the name keeps a field whose name merely starts with
        // `name` from matching.
        if (std::strncmp(line, name, len) == 0 && line[len] == ':') {
            // %zu skips the spaces after the colon and stops at " kB", so "VmHWM:   2048 kB" gives
            // 2048.
            std::sscanf(line + len + 1, "%zu", &kb);
            break;
        }
    }
    std::fclose(f);
    return kb * 1024;
}

}  // namespace

double MemcpySeconds(std::size_t bytes) {
    // Kept across calls: the first call for a byte count measures, and later calls return the
    // stored median without allocating.
    static std::map<std::size_t, double> known;
    auto const it = known.find(bytes);
    if (it != known.end()) return it->second;

    std::unique_ptr<char[]> src(new char[bytes]);
    std::unique_ptr<char[]> dst(new char[bytes]);
    // Writing every byte of both buffers faults their pages in before timing. The two fill values
    // differ, so each copy writes new data.
    std::memset(src.get(), 1, bytes);
    std::memset(dst.get(), 2, bytes);
    std::vector<double> times;
    for (int i = 0; i < 9; ++i) times.push_back(TimeOnce(dst.get(), src.get(), bytes));
    // nth_element only has to put the middle value in place: with nine samples, index 9 / 2 = 4
    // holds the fifth smallest, the median.
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    double const median = times[times.size() / 2];
    known[bytes] = median;
    return median;
}

MemcpyProbe::MemcpyProbe(std::size_t bytes)
    : bytes_(bytes), src_(new char[bytes]), dst_(new char[bytes]) {
    std::memset(src_, 1, bytes);
    std::memset(dst_, 2, bytes);
}

// The copy constructor and assignment are deleted in the header, so each probe is the only one
// that frees its two buffers.
MemcpyProbe::~MemcpyProbe() {
    delete[] src_;
    delete[] dst_;
}

double MemcpyProbe::Seconds() { return TimeOnce(dst_, src_, bytes_); }

double UnitSeconds() {
    // The cast makes the product a size_t: 6000 * 4000 * 4 = 96,000,000 bytes.
    return MemcpySeconds(std::size_t(kBenchWidth) * kBenchHeight * sizeof(float));
}

bool ResetPeakResident() {
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    // Writing "5" to clear_refs resets the kernel's resident high-water mark to the current
    // resident size.
    bool const ok = std::fputs("5", f) >= 0;
    // fclose is checked as well, since a buffered write may only fail when it is flushed. Any
    // failure gives false.
    return std::fclose(f) == 0 && ok;
}

std::size_t PeakResidentBytes() { return ProcField("/proc/self/status", "VmHWM"); }
std::size_t CurrentResidentBytes() { return ProcField("/proc/self/status", "VmRSS"); }
std::size_t AnonHugePageBytes() { return ProcField("/proc/self/smaps_rollup", "AnonHugePages"); }

long PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Minor and major faults are added together, so faults that needed no I/O count as well.
    return usage.ru_minflt + usage.ru_majflt;
}

double FreshMemorySeconds(std::size_t bytes) {
    std::size_t const hugePage = std::size_t(1) << 21;
    // Rounds up to a multiple of 2 MiB: 3 MiB becomes 4 MiB, and 4 MiB stays 4 MiB.
    bytes = (bytes + hugePage - 1) & ~(hugePage - 1);
    // One huge page more than needed is mapped, so a 2 MiB-aligned start inside the mapping still
    // has `bytes` after it.
    void* const base = mmap(nullptr, bytes + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return 0;
    // Rounds the base address up to the next 2 MiB boundary; a base that is already aligned stays
    // as it is.
    std::uintptr_t const aligned = (reinterpret_cast<std::uintptr_t>(base) + hugePage - 1) & ~(hugePage - 1);
    char* const start = reinterpret_cast<char*>(aligned);
    // The result is not checked: without transparent huge pages the memset still runs, on normal
    // pages.
    madvise(start, bytes, MADV_HUGEPAGE);
    auto const begin = std::chrono::steady_clock::now();
    // This memset is the first write to the region, so the time includes the page faults that
    // fresh memory costs.
    std::memset(start, 1, bytes);
    auto const end = std::chrono::steady_clock::now();
    // The unmap uses the original base and the full length, not the aligned start.
    munmap(base, bytes + hugePage);
    return std::chrono::duration<double>(end - begin).count();
}
