// The lane kernels built for AVX-512 (eight doubles per vector), chosen at run
// time. The same double operations in the same order as the baseline, and no
// fused multiply-add (contraction is off), so the results are the same bits.
#include <cstddef>

#include <immintrin.h>

#include "RecursiveGaussianLanesKernels.h"

#pragma GCC diagnostic ignored "-Wpsabi"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(_M_X64))
#define DRAVOLIMEX_LANES_AVX512 1
#endif

#ifdef DRAVOLIMEX_LANES_AVX512
namespace {
#define LANE_TARGET __attribute__((target("avx512f")))
#define LANE_WIDTH 8
#include "RecursiveGaussianLanes.inl"
#undef LANE_TARGET
#undef LANE_WIDTH

// Thirty-two lanes: four 512-bit vectors in flight.
constexpr int kAvx512Groups = 4;
static_assert(8 * kAvx512Groups <= kMaxLanes, "scratch block too small");
}  // namespace

bool RecursiveGaussianHasAvx512() {
    static bool const has = __builtin_cpu_supports("avx512f");
    return has;
}

void RecursiveGaussianRowsAvx512(float* plane, int step, int width, int height,
                                 RecursiveGaussianCoefficients const& c, float* block) {
    FilterRowsWithLanes<kAvx512Groups>(plane, step, width, height, c, block);
}

void RecursiveGaussianColumnsAvx512(float* plane, int step, int width, int height,
                                    RecursiveGaussianCoefficients const& c, float* block) {
    FilterColumnsWithLanes<kAvx512Groups>(plane, step, width, height, c, block);
}
#else
bool RecursiveGaussianHasAvx512() { return false; }

void RecursiveGaussianRowsAvx512(float* plane, int step, int width, int height,
                                 RecursiveGaussianCoefficients const& c, float* block) {
    RecursiveGaussianRowsAvx2(plane, step, width, height, c, block);
}

void RecursiveGaussianColumnsAvx512(float* plane, int step, int width, int height,
                                    RecursiveGaussianCoefficients const& c, float* block) {
    RecursiveGaussianColumnsAvx2(plane, step, width, height, c, block);
}
#endif
