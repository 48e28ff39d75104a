// Entry points of the lane kernels, one set per instruction set. `block` holds
// kMaxLanes * max(width, height) floats of scratch.
#pragma once

#include "RecursiveGaussianLanes.h"

constexpr int kMaxLanes = 32;

void RecursiveGaussianRowsBaseline(float* plane, int step, int width, int height,
                                   RecursiveGaussianCoefficients const& c, float* block);
void RecursiveGaussianColumnsBaseline(float* plane, int step, int width, int height,
                                      RecursiveGaussianCoefficients const& c, float* block);

// Present where the build can choose AVX2 code at run time.
bool RecursiveGaussianHasAvx2();
void RecursiveGaussianRowsAvx2(float* plane, int step, int width, int height,
                               RecursiveGaussianCoefficients const& c, float* block);
void RecursiveGaussianColumnsAvx2(float* plane, int step, int width, int height,
                                  RecursiveGaussianCoefficients const& c, float* block);

bool RecursiveGaussianHasAvx512();
void RecursiveGaussianRowsAvx512(float* plane, int step, int width, int height,
                                 RecursiveGaussianCoefficients const& c, float* block);
void RecursiveGaussianColumnsAvx512(float* plane, int step, int width, int height,
                                    RecursiveGaussianCoefficients const& c, float* block);
