// Small helpers for filling and reading ZoImage samples in tests, and the
// plain double-precision references that the image members are checked against.
#pragma once

#include <cmath>
#include <cstddef>
#include <functional>
#include <random>
#include <vector>

#include "ZoImage.h"

namespace img {

// pSteps holds each plane's row step in bytes, so the row is found by byte arithmetic, and the
// ptrdiff_t cast keeps y * step out of int arithmetic.
inline float* Row(ZoImage const& image, int plane, int y) {
    return reinterpret_cast<float*>(reinterpret_cast<char*>(image.pPlanes[plane]) +
                                    static_cast<std::ptrdiff_t>(y) * image.pSteps[plane]);
}
// Returns a writable reference even through a const image.
inline float& At(ZoImage const& image, int plane, int x, int y) { return Row(image, plane, y)[x]; }

// f receives (plane, x, y); samples are visited plane by plane, row by row.
inline void Fill(ZoImage& image, const std::function<float(int, int, int)>& f) {
    for (int p = 0; p < image.nPlanes; ++p)
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) At(image, p, x, y) = f(p, x, y);
}

// With the same seed and sizes, the draw order in Fill gives the same samples on every run.
inline void FillRandom(ZoImage& image, unsigned seed, float lo = 0.0f, float hi = 1.0f) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(lo, hi);
    Fill(image, [&](int, int, int) { return dist(gen); });
}

// A plane as doubles, row-major, for the references.
struct Grid {
    int w, h;
    std::vector<double> v;
    // The size_t product keeps w * h out of int arithmetic.
    Grid(int w_, int h_, double fill = 0.0) : w(w_), h(h_), v(std::size_t(w_) * h_, fill) {}
    double& operator()(int x, int y) { return v[std::size_t(y) * w + x]; }
    double operator()(int x, int y) const { return v[std::size_t(y) * w + x]; }
};

inline Grid PlaneOf(ZoImage const& image, int plane) {
    Grid g(image.width, image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) g(x, y) = At(image, plane, x, y);
    return g;
}

// Replicates the border: Clamp(-2, 5) is 0 and Clamp(7, 5) is 4.
inline int Clamp(int i, int n) { return i < 0 ? 0 : (i >= n ? n - 1 : i); }

// Box mean of radius r with replicated borders.
inline Grid BoxMean(const Grid& g, int r) {
    Grid out(g.w, g.h);
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x) {
            double s = 0.0;
            for (int j = -r; j <= r; ++j)
                for (int i = -r; i <= r; ++i) s += g(Clamp(x + i, g.w), Clamp(y + j, g.h));
            // Divides by the box area, e.g. 25 for r = 2, including the replicated samples.
            out(x, y) = s / double((2 * r + 1) * (2 * r + 1));
        }
    return out;
}

// Gaussian of radius r (taps exp(-i^2 / (2 sigma^2)) normalised to 1) with
// replicated borders.
inline Grid GaussBlur(const Grid& g, double sigma, int r) {
    std::vector<double> t(2 * r + 1);
    double total = 0.0;
    // Taps are left unnormalised and divided by total in each product; for sigma 1 and r 1 they
    // are e^-0.5, 1, e^-0.5.
    for (int i = -r; i <= r; ++i) total += t[i + r] = std::exp(-double(i) * i / (2.0 * sigma * sigma));
    // Filters rows first, then the columns of that result, replicating the border in each pass.
    Grid rows(g.w, g.h), out(g.w, g.h);
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x) {
            double s = 0.0;
            for (int i = -r; i <= r; ++i) s += t[i + r] / total * g(Clamp(x + i, g.w), y);
            rows(x, y) = s;
        }
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x) {
            double s = 0.0;
            for (int j = -r; j <= r; ++j) s += t[j + r] / total * rows(x, Clamp(y + j, g.h));
            out(x, y) = s;
        }
    return out;
}

inline double MaxAbsDiff(ZoImage const& image, int plane, const Grid& want) {
    double worst = 0.0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const double d = std::fabs(At(image, plane, x, y) - want(x, y));
            if (!(d <= worst)) worst = d;  // NaN counts as the worst
        }
    return worst;
}

inline bool SameSamples(ZoImage const& a, ZoImage const& b) {
    if (a.nPlanes != b.nPlanes || a.width != b.width || a.height != b.height) return false;
    for (int p = 0; p < a.nPlanes; ++p)
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const float u = At(a, p, x, y), v = At(b, p, x, y);
                // NaN matches NaN, and since -0.0 == 0.0, signed zeros count as the same.
                if (!(u == v || (std::isnan(u) && std::isnan(v)))) return false;
            }
    return true;
}

}  // namespace img
