/*
 * Runs the recursive Gaussian's row and column passes over many lines at once, choosing the kernel
 * at run time and checking AVX-512 first, then AVX2, then the baseline kernel built here from the
 * shared lane code. Each pass allocates its own scratch block and hands it to whichever kernel
 * runs, so passes share no state.
 */
#include "RecursiveGaussianLanes.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include <emmintrin.h>

#include "RecursiveGaussianLanesKernels.h"

#pragma GCC diagnostic ignored "-Wpsabi"

namespace {
#define LANE_TARGET
#define LANE_WIDTH 4
#include "RecursiveGaussianLanes.inl"
#undef LANE_TARGET
#undef LANE_WIDTH

// Eight lanes: with the baseline's 128-bit registers the states of four
// vectors fit in registers and hide the recursion's latency.
constexpr int kBaselineGroups = 2;

std::vector<float> ScratchBlock(int width, int height) {
    // Sized for the most lanes any kernel uses times the longer side, so one block serves a row
    // pass or a column pass; the AVX-512 kernels assert that their lanes fit within kMaxLanes.
    return std::vector<float>(std::size_t(kMaxLanes) * std::max(width, height));
}

}  // namespace

void RecursiveGaussianRowsBaseline(float* plane, int step, int width, int height,
                                   RecursiveGaussianCoefficients const& c, float* block) {
    FilterRowsWithLanes<kBaselineGroups>(plane, step, width, height, c, block);
}

void RecursiveGaussianColumnsBaseline(float* plane, int step, int width, int height,
                                      RecursiveGaussianCoefficients const& c, float* block) {
    FilterColumnsWithLanes<kBaselineGroups>(plane, step, width, height, c, block);
}

void RecursiveGaussianRows(float* plane, int step, int width, int height,
                           RecursiveGaussianCoefficients const& c) {
    std::vector<float> block = ScratchBlock(width, height);
    // Widest first; the results are the same bits on every path, so the choice changes only speed.
    if (RecursiveGaussianHasAvx512())
        RecursiveGaussianRowsAvx512(plane, step, width, height, c, block.data());
    else if (RecursiveGaussianHasAvx2())
        RecursiveGaussianRowsAvx2(plane, step, width, height, c, block.data());
    else
        RecursiveGaussianRowsBaseline(plane, step, width, height, c, block.data());
}

void RecursiveGaussianColumns(float* plane, int step, int width, int height,
                              RecursiveGaussianCoefficients const& c) {
    std::vector<float> block = ScratchBlock(width, height);
    if (RecursiveGaussianHasAvx512())
        RecursiveGaussianColumnsAvx512(plane, step, width, height, c, block.data());
    else if (RecursiveGaussianHasAvx2())
        RecursiveGaussianColumnsAvx2(plane, step, width, height, c, block.data());
    else
        RecursiveGaussianColumnsBaseline(plane, step, width, height, c, block.data());
}
