// Plain double-precision references for the filter tests, written without
// reference to the code under test.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace ref {

// A plane of w x h floats with rows `stride` floats apart.
struct Plane {
    int w = 0, h = 0, stride = 0;
    std::vector<float> data;
    // The vector value-initialises, so a new plane is all zeros, padding included. The zero image
    // in the constant-border box test depends on this.
    Plane(int w_, int h_, int pad = 0) : w(w_), h(h_), stride(w_ + pad), data(std::size_t(stride) * h_) {}
    float& at(int x, int y) { return data[std::size_t(y) * stride + x]; }
    float at(int x, int y) const { return data[std::size_t(y) * stride + x]; }
    float* ptr() { return data.data(); }
    // Row step in bytes, at 4 per float. For example, w = 17 with pad 3 gives a stride of 20 and a
    // step of 80.
    int step() const { return stride * 4; }
};

// Fills padding too. The same seed gives the same engine sequence.
inline void FillRandom(Plane& p, unsigned seed, float lo = 0.0f, float hi = 1.0f) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(lo, hi);
    for (float& v : p.data) v = dist(gen);
}

// Replicates the edge sample, as a Repl border does.
inline int Clamp(int i, int n) { return i < 0 ? 0 : (i >= n ? n - 1 : i); }

// Reflect about the edge samples, without repeating them, as many times as needed.
inline int Reflect(int i, int n) {
    // Needed because with one sample the loop would turn i into -i and back forever.
    if (n == 1) return 0;
    // Reflects until the index lands inside. For n = 3 and i = 9 it goes 9 → -5 → 5 → -1 → 1.
    while (i < 0 || i >= n) {
        if (i < 0) i = -i;
        if (i >= n) i = 2 * (n - 1) - i;
    }
    return i;
}

enum class Border { Const, Repl, Mirror };

// Const returns `value` only outside the plane, Mirror reflects each coordinate, and any other
// kind clamps.
inline double Sample(const Plane& p, int x, int y, Border b, double value) {
    if (b == Border::Const && (x < 0 || x >= p.w || y < 0 || y >= p.h)) return value;
    if (b == Border::Mirror) return p.at(Reflect(x, p.w), Reflect(y, p.h));
    return p.at(Clamp(x, p.w), Clamp(y, p.h));
}

// Sums in double and always divides by the full window area, border samples included, so r = 1
// divides by 9. The output is packed at w per row, ignoring stride.
inline std::vector<double> BoxMean(const Plane& p, int r, Border b, double value = 0.0) {
    std::vector<double> out(std::size_t(p.w) * p.h);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            double s = 0.0;
            for (int j = -r; j <= r; ++j)
                for (int i = -r; i <= r; ++i) s += Sample(p, x + i, y + j, b, value);
            out[std::size_t(y) * p.w + x] = s / double((2 * r + 1) * (2 * r + 1));
        }
    return out;
}

// Taps are divided by their total so they sum to 1. For sigma 1 and r 1, exp(-0.5) = 0.6065 gives
// 0.2741, 0.4519, 0.2741.
inline std::vector<double> GaussTaps(double sigma, int r) {
    std::vector<double> t(2 * r + 1);
    double total = 0.0;
    for (int i = -r; i <= r; ++i) total += t[i + r] = std::exp(-double(i) * i / (2.0 * sigma * sigma));
    for (double& v : t) v /= total;
    return t;
}

// Gaussian of 2r + 1 taps with replicated borders.
inline std::vector<double> GaussBlur(const Plane& p, double sigma, int r) {
    // The 2-D weight is the product of two 1-D taps, summed directly without separate passes.
    // Borders are always replicated.
    const std::vector<double> t = GaussTaps(sigma, r);
    std::vector<double> out(std::size_t(p.w) * p.h);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            double s = 0.0;
            for (int j = -r; j <= r; ++j)
                for (int i = -r; i <= r; ++i)
                    s += t[i + r] * t[j + r] * p.at(Clamp(x + i, p.w), Clamp(y + j, p.h));
            out[std::size_t(y) * p.w + x] = s;
        }
    return out;
}

}  // namespace ref
