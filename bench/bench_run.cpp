// Whole filter runs on a 6000 x 4000 photo-like image.
//
// Every figure is the median of several runs; U is one memcpy of a 6000 x 4000
// float plane, timed right before each run (the median of those), so the
// ratios compare across machines and across moments of a busy machine. The peak memory of a run is the process's resident high-water
// mark during the run less what it held at start-up and the host buffers
// (input and output): the filter's own planes, including any plane blocks
// that the allocator keeps for reuse. The absolute high-water mark is
// reported as well.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "Dravolimex.h"
#include "HostBridge.h"
#include "PhotoImage.h"

namespace {

constexpr double kMB = 1e6;  // a 6000 x 4000 float plane is 96 MB
float const kGains[5] = {1.6f, 1.3f, 1.1f, 0.9f, 0.8f};

struct RunCase {
    int depthCode;
    Kernel::KERNEL_TYPE kind;
    bool luminanceOnly;
};

// The host buffers of the current depth; the test image of one depth at a
// time, so that the baseline of the memory figures stays small.
struct HostBuffers {
    int depthCode = -1;
    HostBuffer input;
    std::vector<std::uint8_t> output;
};

HostBuffers& BuffersFor(int depthCode) {
    static HostBuffers buffers;
    if (buffers.depthCode != depthCode) {
        buffers.input = HostBuffer();
        buffers.input = MakePhotoImage(kBenchWidth, kBenchHeight, 3, depthCode);
        buffers.output.assign(buffers.input.bytes.size(), 0);
        buffers.depthCode = depthCode;
    }
    return buffers;
}

struct RunFigures {
    double seconds;
    std::size_t peakAbove;
    std::size_t peakAbsolute;
};

// Resident size before the benchmarks allocate anything, and the copy that
// measures U next to every run.
std::size_t startResident = 0;

MemcpyProbe& UnitProbe() {
    static MemcpyProbe probe(std::size_t(kBenchWidth) * kBenchHeight * sizeof(float));
    return probe;
}

RunFigures RunOnce(RunCase const& c) {
    HostBuffers& buffers = BuffersFor(c.depthCode);
    PS_Database database{buffers.input.data(), buffers.output.data(), 3, buffers.input.rowBytes,
                         buffers.input.rowBytes, kBenchWidth, kBenchHeight, c.depthCode};
    Equalizer_Params params{c.kind, kGains, 1.0f, 75.0f, c.luminanceOnly, false};

    ResetPeakResident();
    std::size_t const before =
        startResident + UnitProbe().footprint() + buffers.input.bytes.size() + buffers.output.size();
    auto const start = std::chrono::steady_clock::now();
    Dravolimex(database, params);
    auto const stop = std::chrono::steady_clock::now();
    std::size_t const peak = PeakResidentBytes();
    benchmark::ClobberMemory();
    return {std::chrono::duration<double>(stop - start).count(), peak > before ? peak - before : 0,
            peak};
}

double Median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

void BM_Run(benchmark::State& state, RunCase c) {
    BuffersFor(c.depthCode);
    std::vector<double> times, units;
    std::size_t peakAbove = 0, peakAbsolute = 0;
    for (auto _ : state) {
        // Three copies back to back: the first also writes back what the
        // previous run left dirty in the caches; the median is a clean copy.
        std::vector<double> copies{UnitProbe().Seconds(), UnitProbe().Seconds(), UnitProbe().Seconds()};
        units.push_back(Median(copies));
        RunFigures const f = RunOnce(c);
        times.push_back(f.seconds);
        peakAbove = std::max(peakAbove, f.peakAbove);
        peakAbsolute = std::max(peakAbsolute, f.peakAbsolute);
        state.SetIterationTime(f.seconds);
    }
    double const t = Median(times);
    double const unit = Median(units);
    state.counters["ms"] = t * 1e3;
    state.counters["MP_s"] = double(kBenchWidth) * kBenchHeight / t / 1e6;
    state.counters["U"] = t / unit;
    state.counters["U_ms"] = unit * 1e3;
    state.counters["peakMB"] = peakAbove / kMB;
    state.counters["hwmMB"] = peakAbsolute / kMB;
}

// Ten consecutive runs: the peak of each run must not grow from run to run.
void BM_PeakFlat(benchmark::State& state, RunCase c) {
    BuffersFor(c.depthCode);
    std::vector<double> peaks;
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) {
            RunFigures const f = RunOnce(c);
            peaks.push_back(f.peakAbove / kMB);
        }
        state.SetIterationTime(1.0);
    }
    state.counters["firstMB"] = peaks.front();
    state.counters["minMB"] = *std::min_element(peaks.begin(), peaks.end());
    state.counters["maxMB"] = *std::max_element(peaks.begin(), peaks.end());
    state.counters["lastMB"] = peaks.back();
}

// Luminance mode against all planes, one run of each in turn, so that both
// see the same machine: the median of the pairs' ratios of milliseconds.
void BM_LuminanceRatio(benchmark::State& state, RunCase all) {
    RunCase luminance = all;
    luminance.luminanceOnly = true;
    BuffersFor(all.depthCode);
    // The first run of a process takes its planes from fresh memory.
    RunOnce(all);
    RunOnce(luminance);
    std::vector<double> ratios;
    for (auto _ : state) {
        double const allSeconds = RunOnce(all).seconds;
        double const luminanceSeconds = RunOnce(luminance).seconds;
        ratios.push_back(luminanceSeconds / allSeconds);
        state.SetIterationTime(allSeconds + luminanceSeconds);
    }
    state.counters["median"] = Median(ratios);
    state.counters["min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["max"] = *std::max_element(ratios.begin(), ratios.end());
}

// The host bridge alone: Pre and Post of a run over the test image (Post
// with the blend, as a run at intensity 75 has it), with the decomposition
// left out, so that their share of a run shows.
void BM_Bridge(benchmark::State& state, bool luminanceOnly) {
    HostBuffers& buffers = BuffersFor(1);
    PS_Database database{buffers.input.data(), buffers.output.data(), 3, buffers.input.rowBytes,
                         buffers.input.rowBytes, kBenchWidth, kBenchHeight, 1};
    std::vector<double> pre, post;
    for (int warm = 0; warm < 2; ++warm) {
        ZoImage input(kBenchWidth, kBenchHeight, 3), result(kBenchWidth, kBenchHeight, 3);
        Pre(result, input, luminanceOnly, database);
        Post(result, input, 0.75f, luminanceOnly, database, true);
    }
    for (auto _ : state) {
        ZoImage input(kBenchWidth, kBenchHeight, 3), result(kBenchWidth, kBenchHeight, 3);
        auto const start = std::chrono::steady_clock::now();
        Pre(result, input, luminanceOnly, database);
        auto const middle = std::chrono::steady_clock::now();
        Post(result, input, 0.75f, luminanceOnly, database, true);
        auto const stop = std::chrono::steady_clock::now();
        pre.push_back(std::chrono::duration<double>(middle - start).count());
        post.push_back(std::chrono::duration<double>(stop - middle).count());
        state.SetIterationTime(pre.back() + post.back());
    }
    state.counters["preMs"] = Median(pre) * 1e3;
    state.counters["postMs"] = Median(post) * 1e3;
}

// BENCH_RUNS overrides the number of runs per case (for quick looks).
void Register(char const* name, RunCase c, int runs) {
    if (char const* env = std::getenv("BENCH_RUNS")) runs = std::max(1, std::atoi(env));
    benchmark::RegisterBenchmark(name, BM_Run, c)
        ->Iterations(runs)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    startResident = CurrentResidentBytes();
    UnitProbe();
    using K = Kernel::KERNEL_TYPE;
    Register("Run/16u/atrous/all", {1, K::ATROUS, false}, 5);
    Register("Run/16u/atrous/luminance", {1, K::ATROUS, true}, 5);
    Register("Run/16u/gauss/all", {1, K::GAUSSIAN, false}, 5);
    Register("Run/16u/gauss/luminance", {1, K::GAUSSIAN, true}, 5);
    Register("Run/8u/atrous/all", {0, K::ATROUS, false}, 3);
    Register("Run/32f/gauss/all", {2, K::GAUSSIAN, false}, 3);
    for (auto const& [name, kind] : {std::pair{"LuminanceRatio/16u/atrous", K::ATROUS},
                                     std::pair{"LuminanceRatio/16u/gauss", K::GAUSSIAN}}) {
        int pairs = 7;
        if (char const* env = std::getenv("BENCH_RUNS")) pairs = std::max(1, std::atoi(env));
        benchmark::RegisterBenchmark(name, BM_LuminanceRatio, RunCase{1, kind, false})
            ->Iterations(pairs)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    for (bool luminanceOnly : {false, true})
        benchmark::RegisterBenchmark(luminanceOnly ? "Bridge/16u/luminance" : "Bridge/16u/all", BM_Bridge,
                                     luminanceOnly)
            ->Iterations(7)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PeakFlat/16u/atrous/all", BM_PeakFlat, RunCase{1, K::ATROUS, false})
        ->Iterations(1)->UseManualTime();
    benchmark::RegisterBenchmark("PeakFlat/16u/gauss/all", BM_PeakFlat, RunCase{1, K::GAUSSIAN, false})
        ->Iterations(1)->UseManualTime();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
