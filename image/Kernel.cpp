#include "Kernel.h"

#include <cmath>

namespace {

// Outer taps first, centre last: with radius 0 all three land on tap 0 and
// the last write, 0.25, is the one that stays.
void FillAtrous(float* taps, int size) {
    taps[0] = 0.25f;
    taps[(size - 1) / 2] = 0.5f;
    taps[size - 1] = 0.25f;
}

// The sampled Gaussian, all in single precision, normalised by its own sum so
// that a constant passes through unchanged (to float rounding).
void FillGaussian(float* taps, int radius, int size, int sigma) {
    const float variance = static_cast<float>(sigma * sigma);
    const float denominator = variance + variance;
    float sum = 0.0f;
    for (int i = 0; i < size; ++i) {
        const int offset = i - radius;
        taps[i] = std::exp(static_cast<float>(-(offset * offset)) / denominator);
        sum += taps[i];
    }
    for (int i = 0; i < size; ++i) taps[i] = taps[i] / sum;
}

}  // namespace

Kernel::Kernel(KERNEL_TYPE type, int radius, int sigma)
    : radius(radius), size(2 * radius + 1), sigma(sigma), pTaps(nullptr), ownsTaps(true) {
    pTaps = new float[size]();
    if (type == ATROUS)
        FillAtrous(pTaps, size);
    else
        FillGaussian(pTaps, radius, size, sigma);
}

Kernel::Kernel(float* taps, int radius)
    : radius(radius), size(2 * radius + 1), sigma(0), pTaps(taps), ownsTaps(false) {}

Kernel::~Kernel() {
    if (ownsTaps) delete[] pTaps;
    pTaps = nullptr;
}
