// One filter run over the host's interleaved buffers.
#pragma once

#include "Kernel.h"

// The host buffers of one run.
struct PS_Database {
    void* srcPixels;
    void* dstPixels;
    int planeCount;
    int srcRowBytes;
    int dstRowBytes;
    int width;
    int height;
    int depthCode;  // 0: 8-bit, 1: 16-bit (full scale 32768), 2: 32-bit float
};

// The settings of one run.
struct Equalizer_Params {
    Kernel::KERNEL_TYPE kernelType;
    float const* gains;  // five level gains, the finest first
    float lowPassGain;
    float intensity;  // percent
    bool luminanceOnly;
    bool halfOffset;
};

// Throws std::invalid_argument, before touching either buffer, when a
// buffer's rows do not start on whole samples (HostSamples.h).
void Dravolimex(PS_Database& database, Equalizer_Params& params);
