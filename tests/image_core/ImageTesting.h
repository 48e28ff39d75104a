// Helpers for image tests: samples read and written through each plane's own
// step (independently of the class's accessors), and a check that every
// block and plane an exception path allocated was released.
#pragma once

#include <cstddef>
#include <functional>

#include <gtest/gtest.h>

#include "ZoImage.h"

inline float& SampleOf(ZoImage const& img, int p, int x, int y) {
    return *((float*)((char*)img.pPlanes[p] + (std::ptrdiff_t)y * img.pSteps[p]) + x);
}

// Fills every plane with f(plane, x, y).
inline void Fill(ZoImage& img, std::function<float(int, int, int)> f) {
    for (int p = 0; p < img.nPlanes; ++p)
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) SampleOf(img, p, x, y) = f(p, x, y);
}

inline float Numbered(int p, int x, int y) { return (float)(1000 * p + 100 * y + x); }

// Records the live blocks and the plane counter on construction; the test
// compares them afterwards.
struct MemoryBaseline {
    long blocks = ippTestLiveBlocks();
    int planes = ZoImagePlaneCounter();
    long BlocksSince() const { return ippTestLiveBlocks() - blocks; }
    int PlanesSince() const { return ZoImagePlaneCounter() - planes; }
};

// Disarms the allocation hook however a test ends.
struct FailNthAllocation {
    explicit FailNthAllocation(int k) { ippTestFailNthAllocation(k); }
    ~FailNthAllocation() { ippTestFailNthAllocation(0); }
};
