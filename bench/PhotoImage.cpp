/*
 * Paints a deterministic synthetic picture and writes it out either as interleaved host samples or
 * as a single float plane. For each channel, PhotoPainter tabulates sine and cosine terms per
 * column and per row. At then adds their product, hard-edged shapes, texture in the lower half and
 * hash-based noise, and clamps the sum to [0, 1]. WriteSamples builds one painter per channel and
 * scales each value to the sample type, while FillPhotoPlane writes float values through a byte
 * row step. There is no random state, so equal arguments give equal samples.
 */
#include "PhotoImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A pure multiply and xor-shift mix of the pixel and channel into 32 bits: the same pixel and
// channel always give the same noise.
std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t c) {
    std::uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 1u) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// Per-row and per-column terms are tabulated so that a 24-megapixel picture
// is made in well under a second.
class PhotoPainter {
public:
    PhotoPainter(int width, int height, int channel)
        : width_(width), height_(height), channel_(channel), gx_(width), gy_(height),
          tx_(width), ty_(height) {
        // The phase depends on the channel, so the planes of one picture differ. The texture
        // period is 3 + channel pixels across and 5 pixels down.
        double const phase = 0.7 * channel;
        for (int x = 0; x < width; ++x) {
            double const u = double(x) / width;
            gx_[x] = 0.25 * std::sin(2 * kPi * (0.8 * u) + phase);
            tx_[x] = std::sin(2 * kPi * x / (3.0 + channel));  // period of a few pixels
        }
        for (int y = 0; y < height; ++y) {
            double const v = double(y) / height;
            gy_[y] = std::cos(2 * kPi * 0.6 * v - phase);
            ty_[y] = std::sin(2 * kPi * y / 5.0);
        }
    }

    float At(int x, int y) const {
        // gx lies within ±0.25 and gy within ±1, so the base value stays in [0.2, 0.7] before
        // shapes, texture and noise are added.
        double v = 0.45 + gx_[x] * gy_[y];
        v += Shapes(x, y);
        // Fine texture only in the lower half: flat and busy regions both occur.
        if (y > height_ / 2) v += 0.04 * tx_[x] * ty_[y];
        // The top 24 bits of the hash, scaled by 2^-24, fall in [0, 1). After subtracting 0.5 and
        // weighting by 0.03, the noise is at most ±0.015.
        double const noise = (Hash(x, y, channel_) >> 8) * (1.0 / 16777216.0) - 0.5;
        v += 0.03 * noise;
        // Clamping to [0, 1] keeps the scaled integer samples in range: 255 at most for 8-bit and
        // 32768 for 16-bit.
        return float(std::min(1.0, std::max(0.0, v)));
    }

private:
    double Shapes(int x, int y) const {
        double s = 0;
        // A bright rectangle, a dark disc and a diagonal band with hard edges.
        if (x > width_ / 8 && x < width_ * 3 / 8 && y > height_ / 6 && y < height_ / 2) s += 0.2;
        double const dx = x - width_ * 0.65, dy = y - height_ * 0.4;
        // At 6000 x 4000 the radius is 720 and the centre is (3900, 1600). Higher channels darken
        // the disc more.
        double const r = 0.18 * std::min(width_, height_);
        if (dx * dx + dy * dy < r * r) s -= 0.25 + 0.05 * channel_;
        // At width 6000, x + 2y is taken mod 2001, and the stripe is where the remainder is below
        // 150, so diagonal bands repeat.
        int const band = (x + 2 * y) % (width_ / 3 + 1);
        if (band < width_ / 40) s += 0.1;
        return s;
    }

    int width_, height_, channel_;
    std::vector<double> gx_, gy_, tx_, ty_;
};

template <typename T>
void WriteSamples(HostBuffer& buffer, float scale) {
    // The loop is channel-major, so only one painter and its tables exist at a time. Samples land
    // interleaved at index x * planes + c.
    for (int c = 0; c < buffer.planes; ++c) {
        PhotoPainter const painter(buffer.width, buffer.height, c);
        for (int y = 0; y < buffer.height; ++y) {
            T* row = reinterpret_cast<T*>(buffer.bytes.data() + std::size_t(y) * buffer.rowBytes);
            for (int x = 0; x < buffer.width; ++x) {
                float const v = painter.At(x, y) * scale;
                // For integer T the conversion truncates toward zero, so 254.9 is stored as 254.
                row[std::size_t(x) * buffer.planes + c] = T(v);
            }
        }
    }
}

}  // namespace

HostBuffer MakePhotoImage(int width, int height, int planes, int depthCode) {
    HostBuffer buffer;
    buffer.width = width;
    buffer.height = height;
    buffer.planes = planes;
    buffer.depthCode = depthCode;
    // Depth code 0 gives 1 byte and 1 gives 2. Any other code is written as 4-byte float.
    int const sampleBytes = depthCode == 0 ? 1 : depthCode == 1 ? 2 : 4;
    // The rows carry no padding: 6000 pixels x 3 planes x 2 bytes gives 36000 bytes per row.
    buffer.rowBytes = width * planes * sampleBytes;
    buffer.bytes.assign(std::size_t(buffer.rowBytes) * height, 0);
    switch (depthCode) {
    case 0: WriteSamples<std::uint8_t>(buffer, 255.0f); break;
    case 1: WriteSamples<std::uint16_t>(buffer, 32768.0f); break;
    default: WriteSamples<float>(buffer, 1.0f); break;
    }
    return buffer;
}

void FillPhotoPlane(float* plane, int stepBytes, int width, int height, int channel) {
    PhotoPainter const painter(width, height, channel);
    for (int y = 0; y < height; ++y) {
        // The row step is in bytes. The ptrdiff_t cast keeps y * stepBytes out of int arithmetic.
        float* row = reinterpret_cast<float*>(reinterpret_cast<char*>(plane) + std::ptrdiff_t(y) * stepBytes);
        for (int x = 0; x < width; ++x) row[x] = painter.At(x, y);
    }
}
