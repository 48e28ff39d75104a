// A deterministic photo-like test image for the benchmarks: smooth gradients,
// hard-edged shapes, fine periodic texture and per-pixel noise, so that every
// scale of the decomposition has something to work on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct HostBuffer {
    std::vector<std::uint8_t> bytes;
    int width = 0;
    int height = 0;
    int planes = 0;
    int depthCode = 0;  // 0: 8-bit, 1: 16-bit (full scale 32768), 2: float
    int rowBytes = 0;

    void* data() { return bytes.data(); }
};

// Interleaved samples of `planes` channels at the given depth. The same
// arguments always give the same bytes.
HostBuffer MakePhotoImage(int width, int height, int planes, int depthCode);

// One float plane of the same picture (channel `channel`, values in [0, 1]),
// written into a caller's plane with the given row step in bytes.
void FillPhotoPlane(float* plane, int stepBytes, int width, int height, int channel);
