// Interleaved host buffers for the tests: rows padded with guard bytes, and a
// guard zone after the last row, so that a run that writes outside its pixels
// shows up as a changed guard byte.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "Dravolimex.h"

namespace test_support {

constexpr std::uint8_t kGuardByte = 0xA5;
constexpr int kRowPaddingSamples = 3;  // odd, so rows are not 16-byte aligned
constexpr int kTrailingGuard = 64;  // after the last row

inline int BytesPerSample(int depthCode) { return depthCode == 0 ? 1 : depthCode == 1 ? 2 : 4; }

struct HostImage {
    int width = 0;
    int height = 0;
    int planes = 0;
    int depthCode = 0;
    int rowBytes = 0;
    std::vector<std::uint8_t> bytes;

    HostImage() = default;
    HostImage(int w, int h, int c, int depth)
        : width(w), height(h), planes(c), depthCode(depth),
          rowBytes((w * c + kRowPaddingSamples) * BytesPerSample(depth)),
          bytes(static_cast<std::size_t>(rowBytes) * (h > 0 ? h : 0) + kTrailingGuard, kGuardByte) {}

    std::size_t Offset(int x, int y, int c) const {
        return static_cast<std::size_t>(y) * rowBytes +
               (static_cast<std::size_t>(x) * planes + c) * BytesPerSample(depthCode);
    }
    // The sample as a number: integer value for 8 and 16 bits, the float for 32.
    double Get(int x, int y, int c) const {
        std::uint8_t const* p = &bytes[Offset(x, y, c)];
        if (depthCode == 0) return *p;
        if (depthCode == 1) {
            std::uint16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    // Integer samples saturate at their type's range, as the host's would.
    void Set(int x, int y, int c, double value) {
        std::uint8_t* p = &bytes[Offset(x, y, c)];
        if (depthCode == 0) {
            *p = static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
        } else if (depthCode == 1) {
            std::uint16_t v = static_cast<std::uint16_t>(std::clamp(value, 0.0, 65535.0));
            std::memcpy(p, &v, 2);
        } else {
            float v = static_cast<float>(value);
            std::memcpy(p, &v, 4);
        }
    }
    // True when every byte outside the pixels still holds the guard value.
    bool GuardsIntact() const {
        int const pixelBytes = width * planes * BytesPerSample(depthCode);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bool const inPixels = i < static_cast<std::size_t>(rowBytes) * height &&
                                  static_cast<int>(i % rowBytes) < pixelBytes;
            if (!inPixels && bytes[i] != kGuardByte) return false;
        }
        return true;
    }
};

// Full scale of a depth in sample units: the value that means 1.0.
inline double FullScale(int depthCode) { return depthCode == 0 ? 255.0 : depthCode == 1 ? 32768.0 : 1.0; }

// Uniform noise over the valid range of the depth.
inline HostImage RandomImage(int w, int h, int c, int depth, unsigned seed) {
    HostImage image(w, h, c, depth);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < c; ++k) {
                if (depth == 2)
                    image.Set(x, y, k, std::uniform_real_distribution<float>(0.0f, 1.0f)(rng));
                else
                    image.Set(x, y, k, std::uniform_int_distribution<int>(0, static_cast<int>(FullScale(depth)))(rng));
            }
    return image;
}

// A gradient with a hard vertical edge, a bright square and a fine checker:
// detail at every scale, with flat parts that meet the borders.
inline HostImage StructuredImage(int w, int h, int c, int depth) {
    HostImage image(w, h, c, depth);
    double const full = FullScale(depth);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < c; ++k) {
                double v = 0.15 + 0.5 * x / w + 0.1 * k;
                if (x >= w / 2) v += 0.2;
                if (x > w / 4 && x < w / 3 + 3 && y > h / 4 && y < h / 2) v = 0.95;
                if (y > 2 * h / 3) v += ((x + y) % 2) ? 0.04 : -0.04;
                v *= full;
                image.Set(x, y, k, depth == 2 ? v : static_cast<double>(static_cast<int>(v)));
            }
    return image;
}

inline PS_Database DatabaseFor(HostImage& source, HostImage& destination) {
    PS_Database database{};
    database.srcPixels = source.bytes.data();
    database.dstPixels = destination.bytes.data();
    database.planeCount = source.planes;
    database.srcRowBytes = source.rowBytes;
    database.dstRowBytes = destination.rowBytes;
    database.width = source.width;
    database.height = source.height;
    database.depthCode = source.depthCode;
    return database;
}

}  // namespace test_support
