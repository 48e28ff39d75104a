// Whole filter runs on a photo-like image: the 6000 x 4000 (24 MP) runs of
// every depth and kind, runs at the sizes users filter most (0.5, 1 and 6 MP),
// and the first run of a fresh process.
//
// Every figure is the median of several runs; U is one memcpy of a 6000 x 4000
// float plane, timed right before each run (the median of those), so the
// ratios compare across machines and across moments of a busy machine. The peak memory of a run is the process's resident high-water
// mark during the run less what it held at start-up and the host buffers
// (input and output): the filter's own planes, including any plane blocks
// that the allocator keeps for reuse. The absolute high-water mark is
// reported as well.
//
// The first run of a process is measured in a child: bench_run runs itself
// with --first-run=WIDTH,HEIGHT,DEPTH,KIND, which makes the host buffers,
// times one run and then a second one, and prints both with their page
// faults, the huge pages the process holds after the first, and the time to
// write as much fresh memory once more.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <unistd.h>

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
    int width = kBenchWidth;
    int height = kBenchHeight;

    double megapixels() const { return double(width) * height / 1e6; }
};

// The host buffers of one depth and size.
struct HostBuffers {
    HostBuffer input;
    std::vector<std::uint8_t> output;

    std::size_t bytes() const { return input.bytes.size() + output.size(); }
};

// The full-size image of one depth at a time, so that the baseline of the
// memory figures stays small; smaller images stay, so that runs of
// different sizes can follow each other.
class BufferStore {
public:
    using Key = std::tuple<int, int, int>;  // depth, width, height

    HostBuffers& For(RunCase const& c) {
        Key const key{c.depthCode, c.width, c.height};
        auto it = buffers_.find(key);
        if (it != buffers_.end()) return it->second;
        if (FullSize(key))
            for (auto i = buffers_.begin(); i != buffers_.end();)
                i = FullSize(i->first) ? buffers_.erase(i) : std::next(i);
        HostBuffers& b = buffers_[key];
        b.input = MakePhotoImage(c.width, c.height, 3, c.depthCode);
        b.output.assign(b.input.bytes.size(), 0);
        return b;
    }

    std::size_t bytes() const {
        std::size_t total = 0;
        for (auto const& entry : buffers_) total += entry.second.bytes();
        return total;
    }

private:
    static bool FullSize(Key const& k) { return std::get<1>(k) == kBenchWidth && std::get<2>(k) == kBenchHeight; }

    std::map<Key, HostBuffers> buffers_;
};

BufferStore& Buffers() {
    static BufferStore store;
    return store;
}

struct RunFigures {
    double seconds;
    std::size_t peakAbove;
    std::size_t peakAbsolute;
    long faults;
    std::size_t residentAfter;  // above the same baseline as peakAbove
};

// One run over the given buffers, timed, with the page faults it took.
std::pair<double, long> TimedRun(HostBuffers& buffers, RunCase const& c) {
    PS_Database database{buffers.input.data(), buffers.output.data(), 3, buffers.input.rowBytes,
                         buffers.input.rowBytes, c.width, c.height, c.depthCode};
    Equalizer_Params params{c.kind, kGains, 1.0f, 75.0f, c.luminanceOnly, false};
    long const faults = PageFaults();
    auto const start = std::chrono::steady_clock::now();
    Dravolimex(database, params);
    auto const stop = std::chrono::steady_clock::now();
    return {std::chrono::duration<double>(stop - start).count(), PageFaults() - faults};
}

// Resident size before the benchmarks allocate anything, and the copy that
// measures U next to every run.
std::size_t startResident = 0;

MemcpyProbe& UnitProbe() {
    static MemcpyProbe probe(std::size_t(kBenchWidth) * kBenchHeight * sizeof(float));
    return probe;
}

RunFigures RunOnce(RunCase const& c) {
    HostBuffers& buffers = Buffers().For(c);
    ResetPeakResident();
    std::size_t const before = startResident + UnitProbe().footprint() + Buffers().bytes();
    auto const [seconds, faults] = TimedRun(buffers, c);
    std::size_t const peak = PeakResidentBytes();
    std::size_t const after = CurrentResidentBytes();
    benchmark::ClobberMemory();
    return {seconds, peak > before ? peak - before : 0, peak, faults, after > before ? after - before : 0};
}

double Median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

void BM_Run(benchmark::State& state, RunCase c) {
    Buffers().For(c);
    std::vector<double> times, units, faults, peaks;
    std::size_t peakAbove = 0, peakAbsolute = 0;
    for (auto _ : state) {
        // Three copies back to back: the first also writes back what the
        // previous run left dirty in the caches; the median is a clean copy.
        std::vector<double> copies{UnitProbe().Seconds(), UnitProbe().Seconds(), UnitProbe().Seconds()};
        units.push_back(Median(copies));
        RunFigures const f = RunOnce(c);
        times.push_back(f.seconds);
        faults.push_back(double(f.faults));
        peaks.push_back(f.peakAbove / kMB);
        peakAbove = std::max(peakAbove, f.peakAbove);
        peakAbsolute = std::max(peakAbsolute, f.peakAbsolute);
        state.SetIterationTime(f.seconds);
    }
    double const t = Median(times);
    double const unit = Median(units);
    state.counters["ms"] = t * 1e3;
    state.counters["MP_s"] = c.megapixels() / t;
    state.counters["ms_MP"] = t * 1e3 / c.megapixels();
    state.counters["faults"] = Median(faults);
    state.counters["U"] = t / unit;
    state.counters["U_ms"] = unit * 1e3;
    state.counters["peakMB"] = peakAbove / kMB;
    // The first run's peak includes what a larger run before it left cached.
    state.counters["peakMedianMB"] = Median(peaks);
    state.counters["hwmMB"] = peakAbsolute / kMB;
}

// Ten consecutive runs: the peak of each run must not grow from run to run.
void BM_PeakFlat(benchmark::State& state, RunCase c) {
    Buffers().For(c);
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

// Runs of a small and of the full-size image in turn: a small run must not
// leave the full-size run more memory than its own, nor the reverse. A small
// run's peak includes what the run before it left cached (its high-water
// mark starts at the resident size); what it holds afterwards shows whether
// those blocks went.
void BM_PeakMixed(benchmark::State& state, RunCase small) {
    RunCase large = small;
    large.width = kBenchWidth;
    large.height = kBenchHeight;
    Buffers().For(large);
    Buffers().For(small);
    std::vector<double> largePeaks, smallPeaks, smallAfter;
    for (auto _ : state) {
        for (int i = 0; i < 5; ++i) {
            largePeaks.push_back(RunOnce(large).peakAbove / kMB);
            RunFigures const f = RunOnce(small);
            smallPeaks.push_back(f.peakAbove / kMB);
            smallAfter.push_back(f.residentAfter / kMB);
        }
        state.SetIterationTime(1.0);
    }
    state.counters["largeMinMB"] = *std::min_element(largePeaks.begin(), largePeaks.end());
    state.counters["largeMaxMB"] = *std::max_element(largePeaks.begin(), largePeaks.end());
    state.counters["smallMinMB"] = *std::min_element(smallPeaks.begin(), smallPeaks.end());
    state.counters["smallMaxMB"] = *std::max_element(smallPeaks.begin(), smallPeaks.end());
    state.counters["smallAfterMB"] = *std::max_element(smallAfter.begin(), smallAfter.end());
}

// The child's side of a first-run measurement: one run in a process that has
// run nothing before, then a second one, each with its page faults.
int FirstRunChild(char const* spec) {
    RunCase c{1, Kernel::ATROUS, false};
    int kind = 0;
    if (std::sscanf(spec, "%d,%d,%d,%d", &c.width, &c.height, &c.depthCode, &kind) != 4) return 2;
    c.kind = kind == 1 ? Kernel::GAUSSIAN : Kernel::ATROUS;
    HostBuffers buffers;
    buffers.input = MakePhotoImage(c.width, c.height, 3, c.depthCode);
    buffers.output.assign(buffers.input.bytes.size(), 0);
    auto const [firstSeconds, firstFaults] = TimedRun(buffers, c);
    std::size_t const hugeBytes = AnonHugePageBytes();
    auto const [secondSeconds, secondFaults] = TimedRun(buffers, c);
    // As much fresh memory as the first run took, written once: what the
    // first run paid for its memory, measured apart from the filter.
    double const freshSeconds = FreshMemorySeconds(hugeBytes);
    std::printf("%.9f %ld %.9f %ld %zu %.9f\n", firstSeconds, firstFaults, secondSeconds, secondFaults, hugeBytes,
                freshSeconds);
    return 0;
}

struct ChildFigures {
    double firstSeconds = 0, secondSeconds = 0, freshSeconds = 0;
    long firstFaults = 0, secondFaults = 0;
    std::size_t hugeBytes = 0;
};

// Runs this program again as a first-run child and reads its figures.
bool RunChild(RunCase const& c, ChildFigures& f) {
    char self[4096];
    ssize_t const n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return false;
    self[n] = 0;
    std::string const command = std::string("'") + self + "' --first-run=" + std::to_string(c.width) + "," +
                                std::to_string(c.height) + "," + std::to_string(c.depthCode) + "," +
                                (c.kind == Kernel::GAUSSIAN ? "1" : "0");
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return false;
    return std::fscanf(pipe.get(), "%lf %ld %lf %ld %zu %lf", &f.firstSeconds, &f.firstFaults, &f.secondSeconds,
                       &f.secondFaults, &f.hugeBytes, &f.freshSeconds) == 6;
}

// The first run of a fresh process, one child per measurement, against the
// second run of the same child: both see the same moment of the machine.
// Memory that a process has just released is cheaper to fault in again than
// memory the system has left idle for a few seconds (a virtual machine may
// have handed it back to its host by then); the idle cases wait that long
// before each child, as a host does between a user's runs.
struct FirstRunCase {
    RunCase run;
    int idleSeconds;
};

void BM_FirstRun(benchmark::State& state, FirstRunCase firstRun) {
    RunCase const& c = firstRun.run;
    std::vector<double> first, second, ratio, firstFaults, secondFaults, huge, fresh, extra;
    for (auto _ : state) {
        ChildFigures f;
        if (firstRun.idleSeconds > 0) sleep(unsigned(firstRun.idleSeconds));
        if (!RunChild(c, f)) {
            state.SkipWithError("the first-run child failed");
            return;
        }
        first.push_back(f.firstSeconds);
        second.push_back(f.secondSeconds);
        ratio.push_back(f.firstSeconds / f.secondSeconds);
        firstFaults.push_back(double(f.firstFaults));
        secondFaults.push_back(double(f.secondFaults));
        huge.push_back(f.hugeBytes / kMB);
        fresh.push_back(f.freshSeconds);
        extra.push_back(f.firstSeconds - f.secondSeconds);
        state.SetIterationTime(f.firstSeconds);
    }
    state.counters["ms"] = Median(first) * 1e3;
    state.counters["ms_MP"] = Median(first) * 1e3 / c.megapixels();
    state.counters["secondMs"] = Median(second) * 1e3;
    state.counters["ratio"] = Median(ratio);
    state.counters["ratioMin"] = *std::min_element(ratio.begin(), ratio.end());
    state.counters["ratioMax"] = *std::max_element(ratio.begin(), ratio.end());
    state.counters["faults"] = Median(firstFaults);
    state.counters["secondFaults"] = Median(secondFaults);
    state.counters["hugeMB"] = Median(huge);
    state.counters["extraMs"] = Median(extra) * 1e3;
    state.counters["freshMs"] = Median(fresh) * 1e3;
}

// Luminance mode against all planes, one run of each in turn, so that both
// see the same machine: the median of the pairs' ratios of milliseconds.
void BM_LuminanceRatio(benchmark::State& state, RunCase all) {
    RunCase luminance = all;
    luminance.luminanceOnly = true;
    Buffers().For(all);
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
    HostBuffers& buffers = Buffers().For(RunCase{1, Kernel::ATROUS, false});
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
int Runs(int runs) {
    if (char const* env = std::getenv("BENCH_RUNS")) runs = std::max(1, std::atoi(env));
    return runs;
}

template <typename Case>
void Register(std::string const& name, void (*bench)(benchmark::State&, Case), Case c, int runs) {
    benchmark::RegisterBenchmark(name.c_str(), bench, c)
        ->Iterations(runs)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

void Register(char const* name, RunCase c, int runs) { Register(name, BM_Run, c, Runs(runs)); }

// The sizes users filter most, next to the full-size image: 0.5 MP (planes of
// 1.9 MB), 1 MP (planes just under 4 MiB), 6 MP and 24 MP.
constexpr int kSizes[][2] = {{800, 600}, {1000, 1000}, {3000, 2000}, {6000, 4000}};

std::string SizeName(char const* prefix, char const* kind, int const size[2]) {
    return std::string(prefix) + "/16u/" + kind + "/" + std::to_string(size[0]) + "x" + std::to_string(size[1]);
}

void RegisterSizes() {
    using K = Kernel::KERNEL_TYPE;
    for (auto const& [kindName, kind] : {std::pair{"atrous", K::ATROUS}, std::pair{"gauss", K::GAUSSIAN}})
        for (auto const& size : kSizes) {
            RunCase const c{1, kind, false, size[0], size[1]};
            // Small runs are short and move more: more of them.
            int const runs = c.megapixels() < 2 ? 21 : c.megapixels() < 10 ? 9 : 5;
            Register(SizeName("Size", kindName, size), BM_Run, c, Runs(runs));
        }
    for (auto const& [kindName, kind] : {std::pair{"atrous", K::ATROUS}, std::pair{"gauss", K::GAUSSIAN}})
        for (auto const& size : kSizes) {
            RunCase const c{1, kind, false, size[0], size[1]};
            if (kind == K::ATROUS || size[0] == kBenchWidth)
                Register(SizeName("FirstRun", kindName, size), BM_FirstRun, FirstRunCase{c, 0}, Runs(7));
            if (size[0] == kBenchWidth || (kind == K::ATROUS && size[0] == 1000))
                Register(SizeName("FirstRun", kindName, size) + "/idle", BM_FirstRun, FirstRunCase{c, 4}, Runs(5));
        }
    for (auto const& size : kSizes)
        if (size[0] != kBenchWidth)
            Register(SizeName("PeakMixed", "atrous", size), BM_PeakMixed,
                     RunCase{1, K::ATROUS, false, size[0], size[1]}, 1);
}

}  // namespace

int main(int argc, char** argv) {
    char const kFirstRun[] = "--first-run=";
    if (argc == 2 && std::strncmp(argv[1], kFirstRun, sizeof kFirstRun - 1) == 0)
        return FirstRunChild(argv[1] + sizeof kFirstRun - 1);
    startResident = CurrentResidentBytes();
    UnitProbe();
    using K = Kernel::KERNEL_TYPE;
    Register("Run/16u/atrous/all", {1, K::ATROUS, false}, 5);
    Register("Run/16u/atrous/luminance", {1, K::ATROUS, true}, 5);
    Register("Run/16u/gauss/all", {1, K::GAUSSIAN, false}, 5);
    Register("Run/16u/gauss/luminance", {1, K::GAUSSIAN, true}, 5);
    Register("Run/8u/atrous/all", {0, K::ATROUS, false}, 3);
    Register("Run/32f/gauss/all", {2, K::GAUSSIAN, false}, 3);
    RegisterSizes();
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
