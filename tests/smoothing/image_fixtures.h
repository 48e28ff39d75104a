// Small helpers shared by the image-level tests: sample access, deterministic
// fills and plain double-precision references.
#pragma once

#include <ZoImage.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace fixtures {

// pSteps is a row distance in bytes, so the row offset is added on a char pointer before x counts
// floats: step 40, y 2 and x 3 reach byte 92. No bounds are checked.
inline float& At(ZoImage& image, int plane, int x, int y) {
    return reinterpret_cast<float*>(reinterpret_cast<char*>(image.pPlanes[plane]) +
                                    static_cast<std::ptrdiff_t>(y) * image.pSteps[plane])[x];
}

inline float At(ZoImage const& image, int plane, int x, int y) {
    return reinterpret_cast<const float*>(reinterpret_cast<const char*>(image.pPlanes[plane]) +
                                          static_cast<std::ptrdiff_t>(y) * image.pSteps[plane])[x];
}

// A value in [0, 1) that varies irregularly with plane and position.
inline float Pattern(int plane, int x, int y) {
    // plane + 1 keeps plane 0 from multiplying to zero and dropping out of the mix.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^
                      static_cast<std::uint32_t>(y) * 19349663u ^
                      static_cast<std::uint32_t>(plane + 1) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // h % 10007 lies in 0..10006, so the result is at most 10006 / 10007 and never reaches 1.
    return static_cast<float>(h % 10007u) / 10007.0f;
}

inline void Fill(ZoImage& image, float (*value)(int, int, int) = Pattern) {
    for (int p = 0; p < image.nPlanes; ++p)
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) At(image, p, x, y) = value(p, x, y);
}

inline void FillConstant(ZoImage& image, float v) {
    for (int p = 0; p < image.nPlanes; ++p)
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) At(image, p, x, y) = v;
}

// Plane p of an image as a dense double array, row-major.
inline std::vector<double> Plane(ZoImage const& image, int p) {
    // The result is dense: any row padding beyond width that the image's step leaves is not
    // copied.
    std::vector<double> out(static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            out[static_cast<std::size_t>(y) * image.width + x] = At(image, p, x, y);
    return out;
}

// Bitwise, so -0 and +0 differ and a NaN matches an identical NaN, unlike ==.
inline bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace fixtures
