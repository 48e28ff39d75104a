// The lane kernels built for AVX2, chosen at run time. Only the instruction
// set differs from the baseline: the same double operations in the same order
// (no fused multiply-add), so the results are the same bits.
#include <cstddef>

#include <immintrin.h>

#include "RecursiveGaussianLanesKernels.h"

#pragma GCC diagnostic ignored "-Wpsabi"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(_M_X64))
#define DRAVOLIMEX_LANES_AVX2 1
#endif

#ifdef DRAVOLIMEX_LANES_AVX2
namespace {
#define LANE_TARGET __attribute__((target("avx2")))
#define LANE_WIDTH 4
#include "RecursiveGaussianLanes.inl"
#undef LANE_TARGET
#undef LANE_WIDTH

// Sixteen lanes: four 256-bit vectors in flight.
constexpr int kAvx2Groups = 4;
}  // namespace

bool RecursiveGaussianHasAvx2() {
    static bool const has = __builtin_cpu_supports("avx2");
    return has;
}

void RecursiveGaussianRowsAvx2(float* plane, int step, int width, int height,
                               RecursiveGaussianCoefficients const& c, float* block) {
    FilterRowsWithLanes<kAvx2Groups>(plane, step, width, height, c, block);
}

void RecursiveGaussianColumnsAvx2(float* plane, int step, int width, int height,
                                  RecursiveGaussianCoefficients const& c, float* block) {
    FilterColumnsWithLanes<kAvx2Groups>(plane, step, width, height, c, block);
}
#else
bool RecursiveGaussianHasAvx2() { return false; }

void RecursiveGaussianRowsAvx2(float* plane, int step, int width, int height,
                               RecursiveGaussianCoefficients const& c, float* block) {
    RecursiveGaussianRowsBaseline(plane, step, width, height, c, block);
}

void RecursiveGaussianColumnsAvx2(float* plane, int step, int width, int height,
                                  RecursiveGaussianCoefficients const& c, float* block) {
    RecursiveGaussianColumnsBaseline(plane, step, width, height, c, block);
}
#endif
