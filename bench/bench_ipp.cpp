// Micro benchmarks of the IPP layer on 6000 x 4000 planes.
//
// Each whole-plane routine is reported against memcpy of the bytes it moves:
// "xMemcpy" is its median time divided by the median time of one memcpy of
// (bytes read + bytes written) / 2 bytes, the copy that moves the same traffic.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <ipp.h>
#include <ipp_cpu.h>

#include "BenchSupport.h"
#include "RecursiveGaussian.h"
// The lane passes are measured where the tree has them (older trees, for
// the figures from before, do not).
#if __has_include("RecursiveGaussianLanes.h")
#include "RecursiveGaussianLanes.h"
#include "RecursiveGaussianLanesKernels.h"
// Both the lane benchmark and its registration are compiled only when this macro is set.
#define BENCH_HAS_LANES 1
#endif
#include "ZoImage.h"
#include "PhotoImage.h"

namespace {

constexpr int W = kBenchWidth;
constexpr int H = kBenchHeight;
// The whole plane is the region of interest for every routine.
constexpr IppiSize kRoi{W, H};
constexpr std::size_t kPixels = std::size_t(W) * H;

// One plane from the layer's allocator, filled with the test picture so that
// every routine sees realistic (finite, varied) samples.
template <typename T>
class Plane {
public:
    Plane(int w, int h) {
        // The allocator is chosen by sample size, and the plane keeps the row step it returns.
        if constexpr (sizeof(T) == 1) data_ = reinterpret_cast<T*>(ippiMalloc_8u_C1(w, h, &step_));
        else if constexpr (sizeof(T) == 2) data_ = reinterpret_cast<T*>(ippiMalloc_16u_C1(w, h, &step_));
        else data_ = reinterpret_cast<T*>(ippiMalloc_32f_C1(w, h, &step_));
        for (int y = 0; y < h; ++y) {
            T* row = Row(y);
            // The values (x * 7 + y * 13) % 200 run from 0 to 199, so they also fit an 8-bit
            // plane; x = 1, y = 1 gives 20.
            for (int x = 0; x < w; ++x) row[x] = T((x * 7 + y * 13) % 200);
        }
    }
    // The copy constructor and assignment are deleted, so only one Plane frees its allocation.
    ~Plane() { ippiFree(data_); }
    Plane(Plane const&) = delete;
    Plane& operator=(Plane const&) = delete;

    // Rows are found through the byte step, so padding that the allocator adds after each row is
    // skipped.
    T* Row(int y) { return reinterpret_cast<T*>(reinterpret_cast<char*>(data_) + std::ptrdiff_t(y) * step_); }
    T* get() { return data_; }
    int step() const { return step_; }

private:
    T* data_ = nullptr;
    int step_ = 0;
};

class FloatPlane : public Plane<float> {
public:
    // The photo plane overwrites the pattern. Different channels give different but equally
    // realistic inputs.
    FloatPlane(int w = W, int h = H, int channel = 0) : Plane<float>(w, h) {
        FillPhotoPlane(get(), step(), w, h, channel);
    }
};

// Takes a copy because nth_element reorders. With an even count it returns the upper middle, index
// 2 of 4.
double Median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// Times `op` once per iteration, each time next to one memcpy of the same
// traffic, and reports the ratio of the medians.
void Measure(benchmark::State& state, std::size_t bytesRead, std::size_t bytesWritten,
             std::function<void()> const& op) {
    // The reference copy moves the mean of read and written bytes. For Convert8u32f that is (24e6
    // + 96e6) / 2 = 60e6 bytes.
    MemcpyProbe reference((bytesRead + bytesWritten) / 2);
    MemcpyProbe unit(std::size_t(W) * H * sizeof(float));
    // Outside the timed loop, so the first touch of the destination is not counted.
    op();  // warm up: page faults and code paths
    std::vector<double> times, references, units;
    for (auto _ : state) {
        // The reference is the median of three copies taken just before op, so the ratio compares
        // the two at nearly the same moment.
        std::vector<double> copies{reference.Seconds(), reference.Seconds(), reference.Seconds()};
        references.push_back(Median(copies));
        auto const start = std::chrono::steady_clock::now();
        op();
        auto const stop = std::chrono::steady_clock::now();
        double const t = std::chrono::duration<double>(stop - start).count();
        times.push_back(t);
        std::vector<double> units3{unit.Seconds(), unit.Seconds(), unit.Seconds()};
        units.push_back(Median(units3));
        // With manual time the framework reports op alone; the probe copies stay out of its
        // figures.
        state.SetIterationTime(t);
    }
    double const t = Median(times);
    state.counters["ms"] = t * 1e3;
    state.counters["best_ms"] = *std::min_element(times.begin(), times.end()) * 1e3;
    // For example, an op median of 30 ms against a reference median of 20 ms gives xMemcpy = 1.5.
    state.counters["xMemcpy"] = t / Median(references);
    state.counters["U"] = t / Median(units);
}

constexpr std::size_t F = sizeof(float);

// --- copies and conversions ---------------------------------------------------

void BM_Memcpy(benchmark::State& state) {
    // Both vectors are written when they are constructed, so their pages are resident before the
    // warm-up.
    std::vector<float> a(kPixels, 1.0f), b(kPixels, 2.0f);
    Measure(state, kPixels * F, kPixels * F, [&] { std::memcpy(b.data(), a.data(), kPixels * F); });
}

void BM_Copy32f(benchmark::State& state) {
    FloatPlane a, b;
    Measure(state, kPixels * F, kPixels * F,
            [&] { ippiCopy_32f_C1R(a.get(), a.step(), b.get(), b.step(), kRoi); });
}

void BM_Convert8u32f(benchmark::State& state) {
    Plane<Ipp8u> a(W, H);
    FloatPlane b;
    Measure(state, kPixels, kPixels * F,
            [&] { ippiConvert_8u32f_C1R(a.get(), a.step(), b.get(), b.step(), kRoi); });
}

void BM_Convert16u32f(benchmark::State& state) {
    Plane<Ipp16u> a(W, H);
    FloatPlane b;
    Measure(state, kPixels * 2, kPixels * F,
            [&] { ippiConvert_16u32f_C1R(a.get(), a.step(), b.get(), b.step(), kRoi); });
}

void BM_Convert32f8u(benchmark::State& state) {
    FloatPlane a;
    Plane<Ipp8u> b(W, H);
    // Scaling to [0, 255] spreads the samples over the 8-bit range; without it the conversion
    // would see only values from 0 to 1.
    ippiMulC_32f_C1IR(255.0f, a.get(), a.step(), kRoi);
    Measure(state, kPixels * F, kPixels,
            [&] { ippiConvert_32f8u_C1R(a.get(), a.step(), b.get(), b.step(), kRoi, ippRndZero); });
}

void BM_Convert32f16u(benchmark::State& state) {
    FloatPlane a;
    Plane<Ipp16u> b(W, H);
    // Scaling to [0, 32768] does the same for the 16-bit range.
    ippiMulC_32f_C1IR(32768.0f, a.get(), a.step(), kRoi);
    Measure(state, kPixels * F, kPixels * 2,
            [&] { ippiConvert_32f16u_C1R(a.get(), a.step(), b.get(), b.step(), kRoi, ippRndZero); });
}

// --- interleaving ----------------------------------------------------------------

template <typename T>
struct ThreePlanes {
    Plane<T> p0{W, H}, p1{W, H}, p2{W, H};
    // Both arrays are kept: the planar destinations of C3P3 need non-const pointers, and the
    // sources of P3C3 need const ones.
    T* planes[3] = {p0.get(), p1.get(), p2.get()};
    T const* cplanes[3] = {p0.get(), p1.get(), p2.get()};
};

template <typename T>
void BM_CopyC3P3(benchmark::State& state) {
    // A row of 3 * W samples holds W interleaved three-channel pixels.
    Plane<T> packed(3 * W, H);
    ThreePlanes<T> p;
    // Each direction moves all three planes, for example 3 * 24e6 * 1 = 72 MB for 8u.
    std::size_t const bytes = 3 * kPixels * sizeof(T);
    Measure(state, bytes, bytes, [&] {
        // The step of p0 is passed for all three planes, which relies on equal-size allocations
        // getting equal steps.
        if constexpr (sizeof(T) == 1) ippiCopy_8u_C3P3R(packed.get(), packed.step(), p.planes, p.p0.step(), kRoi);
        else if constexpr (sizeof(T) == 2) ippiCopy_16u_C3P3R(packed.get(), packed.step(), p.planes, p.p0.step(), kRoi);
        else ippiCopy_32f_C3P3R(packed.get(), packed.step(), p.planes, p.p0.step(), kRoi);
    });
}

template <typename T>
void BM_CopyP3C3(benchmark::State& state) {
    Plane<T> packed(3 * W, H);
    ThreePlanes<T> p;
    std::size_t const bytes = 3 * kPixels * sizeof(T);
    Measure(state, bytes, bytes, [&] {
        if constexpr (sizeof(T) == 1) ippiCopy_8u_P3C3R(p.cplanes, p.p0.step(), packed.get(), packed.step(), kRoi);
        else if constexpr (sizeof(T) == 2) ippiCopy_16u_P3C3R(p.cplanes, p.p0.step(), packed.get(), packed.step(), kRoi);
        else ippiCopy_32f_P3C3R(p.cplanes, p.p0.step(), packed.get(), packed.step(), kRoi);
    });
}

// --- arithmetic ------------------------------------------------------------------

using ScalarInPlace = IppStatus (*)(Ipp32f, Ipp32f*, int, IppiSize);
using ImageInPlace = IppStatus (*)(const Ipp32f*, int, Ipp32f*, int, IppiSize);
using ImageToImage = IppStatus (*)(const Ipp32f*, int, const Ipp32f*, int, Ipp32f*, int, IppiSize);

void BM_ScalarInPlace(benchmark::State& state, ScalarInPlace op, float v) {
    FloatPlane a;
    // Alternate v and its inverse operation's neutral result stays finite over many iterations.
    Measure(state, kPixels * F, kPixels * F, [&] { op(v, a.get(), a.step(), kRoi); });
}

void BM_ImageInPlace(benchmark::State& state, ImageInPlace op) {
    // Channels 0 and 1 give the two operands different values. The in-place routines write their
    // result into b.
    FloatPlane a(W, H, 0), b(W, H, 1);
    Measure(state, 2 * kPixels * F, kPixels * F,
            [&] { op(a.get(), a.step(), b.get(), b.step(), kRoi); });
}

void BM_ImageToImage(benchmark::State& state, ImageToImage op) {
    FloatPlane a(W, H, 0), b(W, H, 1), c(W, H, 2);
    // Two planes are read and one is written, so the traffic is 2 : 1, as in the in-place case.
    Measure(state, 2 * kPixels * F, kPixels * F,
            [&] { op(a.get(), a.step(), b.get(), b.step(), c.get(), c.step(), kRoi); });
}

void BM_Threshold(benchmark::State& state) {
    FloatPlane a;
    Measure(state, kPixels * F, kPixels * F, [&] {
        // Samples below 0 become 0 and samples above 1 become 1.
        ippiThreshold_LTValGTVal_32f_C1IR(a.get(), a.step(), kRoi, 0.0f, 0.0f, 1.0f, 1.0f);
    });
}

void BM_ColorTwist(benchmark::State& state) {
    FloatPlane a(W, H, 0), b(W, H, 1), c(W, H, 2);
    float* planes[3] = {a.get(), b.get(), c.get()};
    // The source and destination arrays name the same planes, so the twist runs in place, with a's
    // step used for all three.
    float const* cplanes[3] = {a.get(), b.get(), c.get()};
    // Rotation-like matrix with unit gain keeps the values bounded over iterations.
    float const m[3][4] = {{0.299f, 0.587f, 0.114f, 0}, {0.587f, 0.114f, 0.299f, 0}, {0.114f, 0.299f, 0.587f, 0}};
    Measure(state, 3 * kPixels * F, 3 * kPixels * F,
            [&] { ippiColorTwist_32f_P3R(cplanes, a.step(), planes, a.step(), kRoi, m); });
}

// --- geometry and filters ------------------------------------------------------------

void BM_Transpose(benchmark::State& state) {
    FloatPlane a(W, H);
    // The destination is H x W; kRoi gives the source size.
    Plane<float> b(H, W);
    Measure(state, kPixels * F, kPixels * F,
            [&] { ippiTranspose_32f_C1R(a.get(), a.step(), b.get(), b.step(), kRoi); });
}

void BM_ReplicateBorder(benchmark::State& state) {
    int const r = 16;
    FloatPlane a(W, H);
    Plane<float> b(W + 2 * r, H + 2 * r);
    IppiSize const padded{W + 2 * r, H + 2 * r};
    // 6032 x 4032 x 4 = 97,284,096 bytes are written, slightly more than the 96 MB read.
    std::size_t const out = std::size_t(padded.width) * padded.height * F;
    Measure(state, kPixels * F, out, [&] {
        ippiCopyReplicateBorder_32f_C1R(a.get(), a.step(), kRoi, b.get(), b.step(), padded, r, r);
    });
}

std::vector<float> AtrousTaps(int r) {
    // Only the two ends and the centre are nonzero, with weights summing to 1; r = 2 gives {0.25,
    // 0, 0.5, 0, 0.25}.
    std::vector<float> taps(2 * r + 1, 0.0f);
    taps.front() = 0.25f;
    taps[r] = 0.5f;
    taps.back() = 0.25f;
    return taps;
}

// Both filters read a source that carries r samples of border on every side,
// as the padded separable filter gives them, and write a W x H plane. The
// widest path is taken, or the one named by `path` (0 baseline, 1 AVX2,
// 2 AVX-512).
void BM_FilterRow(benchmark::State& state, int path) {
    int const r = int(state.range(0));
    std::vector<float> const taps = AtrousTaps(r);
    FloatPlane src(W + 2 * r, H);
    Plane<float> dst(W, H);
    ippTestLimitPaths(path);
    Measure(state, kPixels * F, kPixels * F, [&] {
        // Starting r samples into each row lets the leftmost tap read column 0 of the wider
        // source.
        ippiFilterRow_32f_C1R(src.get() + r, src.step(), dst.get(), dst.step(), kRoi, taps.data(),
                              2 * r + 1, r);
    });
    // Resets to -1, the value passed by the registrations without a path, so a limit set here does
    // not carry into later cases.
    ippTestLimitPaths(-1);
}

void BM_FilterColumn(benchmark::State& state, int path) {
    int const r = int(state.range(0));
    std::vector<float> const taps = AtrousTaps(r);
    FloatPlane src(W, H + 2 * r);
    Plane<float> dst(W, H);
    ippTestLimitPaths(path);
    Measure(state, kPixels * F, kPixels * F, [&] {
        // Starting at row r lets the topmost tap read row 0 of the taller source.
        ippiFilterColumn_32f_C1R(src.Row(r), src.step(), dst.get(), dst.step(), kRoi, taps.data(),
                                 2 * r + 1, r);
    });
    ippTestLimitPaths(-1);
}

// --- recursive filter -------------------------------------------------------------------

// One forward recursion over every row of a plane, through the one-dimensional
// routine, as the literal per-row blur drives it.
void BM_IIRRows(benchmark::State& state) {
    FloatPlane a;
    // Taps for order 3: the numerator is {1, 0, 0, 0}, followed by the denominator.
    Ipp64f const taps[8] = {1, 0, 0, 0, 1, -0.57, 0.12, -0.011};
    IppsIIRState64f_32f* iir = nullptr;
    // The state is set up once, outside the timed region.
    ippsIIRInitAlloc64f_32f(&iir, taps, 3, nullptr);
    Measure(state, kPixels * F, kPixels * F, [&] {
        for (int y = 0; y < H; ++y) ippsIIR64f_32f_I(a.Row(y), W, iir);
    });
    ippsIIRFree64f_32f(iir);
}

// The blur's passes over a whole plane: the literal row-by-row sequence, and
// the lane passes (rows, columns in place), with the instruction set forced
// by Arg: 0 baseline, 1 AVX2, 2 AVX-512, 3 as dispatched.
void BM_RecursiveRowByRow(benchmark::State& state) {
    FloatPlane a;
    // The same 16.0 is given to the whole blur below, so the pass figures and the blur figure
    // compare.
    RecursiveGaussianCoefficients const c(16.0);
    Measure(state, kPixels * F, kPixels * F, [&] { RecursiveGaussianRowByRow(a.get(), a.step(), kRoi, c); });
}

#ifdef BENCH_HAS_LANES
void BM_RecursiveLanes(benchmark::State& state, bool columns) {
    FloatPlane a;
    RecursiveGaussianCoefficients const c(16.0);
    // The scratch block has kMaxLanes rows as long as the longer side, so a row pass and a column
    // pass can both use it.
    std::vector<float> block(std::size_t(kMaxLanes) * std::max(W, H));
    int const path = int(state.range(0));
    // Only paths 1 and 2 can be skipped; paths 0 and 3 always run.
    if ((path == 1 && !RecursiveGaussianHasAvx2()) || (path == 2 && !RecursiveGaussianHasAvx512())) {
        state.SkipWithError("instruction set not available");
        for (auto _ : state) {
        }
        return;
    }
    Measure(state, kPixels * F, kPixels * F, [&] {
        float* p = a.get();
        switch (path) {
        case 0: columns ? RecursiveGaussianColumnsBaseline(p, a.step(), W, H, c, block.data())
                        : RecursiveGaussianRowsBaseline(p, a.step(), W, H, c, block.data()); break;
        case 1: columns ? RecursiveGaussianColumnsAvx2(p, a.step(), W, H, c, block.data())
                        : RecursiveGaussianRowsAvx2(p, a.step(), W, H, c, block.data()); break;
        case 2: columns ? RecursiveGaussianColumnsAvx512(p, a.step(), W, H, c, block.data())
                        : RecursiveGaussianRowsAvx512(p, a.step(), W, H, c, block.data()); break;
        // Path 3 goes to the entry points that take no scratch block.
        default: columns ? RecursiveGaussianColumns(p, a.step(), W, H, c) : RecursiveGaussianRows(p, a.step(), W, H, c);
        }
    });
}

#endif

// One whole blur of a plane (copy, rows, columns), as each level of the
// decomposition runs it.
void BM_GaussianIIRBlur(benchmark::State& state) {
    ZoImage source(W, H, 1), target(W, H, 1);
    // The source is filled once. Each call writes target from source, so every iteration blurs the
    // same input.
    FillPhotoPlane(source.pPlanes[0], source.pSteps[0], W, H, 0);
    Measure(state, kPixels * F, kPixels * F, [&] { target.Gaussian_IIR_Blur(source, 16.0); });
}

void Register() {
    auto add = [](benchmark::internal::Benchmark* b) {
        // Every case runs 7 timed iterations, reported in milliseconds from the times that Measure
        // sets.
        b->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);
    };
    add(benchmark::RegisterBenchmark("Memcpy/96MB", BM_Memcpy));
    add(benchmark::RegisterBenchmark("Copy/32f", BM_Copy32f));
    add(benchmark::RegisterBenchmark("Convert/8u32f", BM_Convert8u32f));
    add(benchmark::RegisterBenchmark("Convert/16u32f", BM_Convert16u32f));
    add(benchmark::RegisterBenchmark("Convert/32f8u", BM_Convert32f8u));
    add(benchmark::RegisterBenchmark("Convert/32f16u", BM_Convert32f16u));
    add(benchmark::RegisterBenchmark("Interleave/C3P3/8u", BM_CopyC3P3<Ipp8u>));
    add(benchmark::RegisterBenchmark("Interleave/C3P3/16u", BM_CopyC3P3<Ipp16u>));
    add(benchmark::RegisterBenchmark("Interleave/C3P3/32f", BM_CopyC3P3<Ipp32f>));
    add(benchmark::RegisterBenchmark("Interleave/P3C3/8u", BM_CopyP3C3<Ipp8u>));
    add(benchmark::RegisterBenchmark("Interleave/P3C3/16u", BM_CopyP3C3<Ipp16u>));
    add(benchmark::RegisterBenchmark("Interleave/P3C3/32f", BM_CopyP3C3<Ipp32f>));
    add(benchmark::RegisterBenchmark("Arith/AddC_I", BM_ScalarInPlace, ippiAddC_32f_C1IR, 0.25f));
    add(benchmark::RegisterBenchmark("Arith/SubC_I", BM_ScalarInPlace, ippiSubC_32f_C1IR, 0.25f));
    add(benchmark::RegisterBenchmark("Arith/MulC_I", BM_ScalarInPlace, ippiMulC_32f_C1IR, 1.0f));
    add(benchmark::RegisterBenchmark("Arith/DivC_I", BM_ScalarInPlace, ippiDivC_32f_C1IR, 1.0f));
    add(benchmark::RegisterBenchmark("Arith/Add_I", BM_ImageInPlace, ippiAdd_32f_C1IR));
    add(benchmark::RegisterBenchmark("Arith/Sub_I", BM_ImageInPlace, ippiSub_32f_C1IR));
    add(benchmark::RegisterBenchmark("Arith/Mul_I", BM_ImageInPlace, ippiMul_32f_C1IR));
    add(benchmark::RegisterBenchmark("Arith/Add", BM_ImageToImage, ippiAdd_32f_C1R));
    add(benchmark::RegisterBenchmark("Arith/Sub", BM_ImageToImage, ippiSub_32f_C1R));
    add(benchmark::RegisterBenchmark("Arith/Mul", BM_ImageToImage, ippiMul_32f_C1R));
    add(benchmark::RegisterBenchmark("Arith/Div", BM_ImageToImage, ippiDiv_32f_C1R));
    add(benchmark::RegisterBenchmark("Threshold/LTValGTVal_I", BM_Threshold));
    add(benchmark::RegisterBenchmark("ColorTwist/P3", BM_ColorTwist));
    add(benchmark::RegisterBenchmark("Transpose/32f", BM_Transpose));
    add(benchmark::RegisterBenchmark("ReplicateBorder/r16", BM_ReplicateBorder));
    for (int r : {1, 2, 4, 8, 16}) {
        // -1 leaves the path unrestricted, so these cases take the widest path at each radius.
        add(benchmark::RegisterBenchmark("FilterRow/atrous", BM_FilterRow, -1)->Arg(r));
        add(benchmark::RegisterBenchmark("FilterColumn/atrous", BM_FilterColumn, -1)->Arg(r));
    }
    // Each vector width of the filters, radius by radius.
    char const* const paths[] = {"sse", "avx2", "avx512"};
    for (int path : {0, 1, 2})
        for (int r : {1, 2, 4, 8, 16}) {
            add(benchmark::RegisterBenchmark((std::string("FilterRow/atrous/") + paths[path]).c_str(), BM_FilterRow,
                                             path)->Arg(r));
            add(benchmark::RegisterBenchmark((std::string("FilterColumn/atrous/") + paths[path]).c_str(),
                                             BM_FilterColumn, path)->Arg(r));
        }
    add(benchmark::RegisterBenchmark("IIR/rows/forward", BM_IIRRows));
    add(benchmark::RegisterBenchmark("Recursive/rowByRow", BM_RecursiveRowByRow));
#ifdef BENCH_HAS_LANES
    // Arg 3 runs the dispatched entry points next to the three forced instruction sets.
    for (int path : {0, 1, 2, 3}) {
        add(benchmark::RegisterBenchmark("Recursive/laneRows", BM_RecursiveLanes, false)->Arg(path));
        add(benchmark::RegisterBenchmark("Recursive/laneColumns", BM_RecursiveLanes, true)->Arg(path));
    }
#endif
    add(benchmark::RegisterBenchmark("Recursive/Gaussian_IIR_Blur", BM_GaussianIIRBlur));
}

}  // namespace

int main(int argc, char** argv) {
    // Registering before Initialize lets the command-line filter choose among all the cases.
    Register();
    benchmark::Initialize(&argc, argv);
    // An argument that the framework does not recognise ends the program with status 1 before
    // anything runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
