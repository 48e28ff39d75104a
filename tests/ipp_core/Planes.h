// Small strided planes for tests of the IPP layer: every row is followed by
// guard samples, so a routine that writes past its region is caught.
#pragma once

#include <cstring>
#include <vector>

#include <ipptypes.h>

template <class T>
struct TestPlane {
    int width, height, stride;  // stride in samples
    std::vector<T> data;

    TestPlane(int w, int h, int guard = 3, T fill = T(0))
        : width(w), height(h), stride(w + guard), data((std::size_t)(w + guard) * h + guard, fill) {}

    int step() const { return stride * (int)sizeof(T); }
    T* ptr() { return data.data(); }
    const T* ptr() const { return data.data(); }
    T& at(int x, int y) { return data[(std::size_t)y * stride + x]; }
    T at(int x, int y) const { return data[(std::size_t)y * stride + x]; }
    IppiSize size() const { return {width, height}; }
};

// Bitwise equality: tells -0.0 from 0.0 and compares NaN payloads.
inline bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
