// Five-level detail decomposition and weighted recombination of float planes.
#pragma once

#include "Kernel.h"
#include "ZoImage.h"

// Argument record of Dravolimex_Wrappwr; the caller owns everything it points to.
// Value-initialise it ({}): a kind that was never set then means the à-trous levels.
struct Dravolimex_WrapperParams {
    Kernel::KERNEL_TYPE kernelType;  // 1: recursive Gaussian levels; anything else: à-trous
    ZoImage* source;                 // input image, full scale 1.0
    ZoImage* target;                 // result image; in luminance mode it already holds Y, U, V
    float const* gains;              // five level gains, the finest first
    float intensity;                 // carried for the caller, not read here
    float lowPassGain;               // gain of the base layer
    bool luminanceOnly;              // filter plane 0 of target in place, leave the others
};

// Standard deviations of the five Gaussian levels, the finest first.
extern float const vGaussianKernelStdBase[5];

// Builds the five kernels of the chosen kind and equalises the planes of one run.
void Dravolimex_Wrappwr(Dravolimex_WrapperParams& params);

// destination := lowPassGain * S[levels] + sum over i of gains[i] * (S[i] - S[i+1]),
// where S[0] is the source plane and S[i+1] is S[i] smoothed with kernels[i].
// destination and source are one-plane images of one size and may be the same image.
void Dravolimex_Filter(ZoImage& destination, ZoImage& source, Kernel** kernels, float const* gains,
                       int levels, Kernel::KERNEL_TYPE kernelType, float lowPassGain);
