// An independent whole-run model in double precision, written from the
// product's description of a run rather than from its code: samples to
// planes at full scale 1.0, optional luminance form, five cascaded smoothings
// (clamped-border à-trous convolution or a recursive Gaussian over rows
// padded far enough that the edge conditions no longer matter), weighted
// rebuild, offset, back to RGB, clamp and blend, scale to the host's units.
// It returns the value each sample would take before the conversion to the
// host's type, so that the comparison can judge truncation itself.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "HostBuffers.h"

namespace test_support {

struct RunSettings {
    int kernelType;  // 0 à-trous, 1 recursive Gaussian
    std::array<float, 5> gains;
    float lowPassGain;
    float intensity;
    bool luminanceOnly;
    bool halfOffset;
};

using Plane = std::vector<double>;  // width * height, row after row

// Clamped-border three-tap à-trous pass, taps `gap` apart, along x then y.
inline Plane AtrousSmooth(Plane const& in, int w, int h, int gap) {
    auto clampTo = [](int v, int n) { return std::min(std::max(v, 0), n - 1); };
    Plane rows(in.size()), out(in.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            rows[y * w + x] = 0.25 * in[y * w + clampTo(x - gap, w)] + 0.5 * in[y * w + x] +
                              0.25 * in[y * w + clampTo(x + gap, w)];
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out[y * w + x] = 0.25 * rows[clampTo(y - gap, h) * w + x] + 0.5 * rows[y * w + x] +
                             0.25 * rows[clampTo(y + gap, h) * w + x];
    return out;
}

// Young and van Vliet's third-order recursive Gaussian.
struct RecursiveGaussianCoefficients {
    double a1, a2, a3, gain;
    int pad;
    explicit RecursiveGaussianCoefficients(double sigma) : pad(static_cast<int>(30 * sigma) + 64) {
        double const q = sigma <= 2.5 ? 3.97156 - 4.14554 * std::sqrt(1.0 - 0.26891 * sigma) : 0.98711 * sigma - 0.9633;
        double const b0 = 1.57825 + 2.44413 * q + 1.4281 * q * q + 0.422205 * q * q * q;
        double const b1 = 2.44413 * q + 2.85619 * q * q + 1.26661 * q * q * q;
        double const b2 = -(1.4281 * q * q + 1.26661 * q * q * q);
        double const b3 = 0.422205 * q * q * q;
        a1 = b1 / b0;
        a2 = b2 / b0;
        a3 = b3 / b0;
        gain = 1.0 - (a1 + a2 + a3);
    }
};

// One line, extended on both sides by its edge samples for `pad` samples,
// filtered forward and backward, each pass started in the steady state of a
// constant line. The forward pass is then exact for the endless left
// extension; the right padding lets the forward transient die out before
// the backward pass starts: its slowest pole shrinks it by about exp(-1.1 / q)
// per sample (q close to sigma), so 30 sigma leave less than 1e-12 of it.
inline void RecursiveGaussianLine(double* line, int n, std::ptrdiff_t stride, RecursiveGaussianCoefficients const& c) {
    int const pad = c.pad;
    std::vector<double> ext(n + 2 * pad);
    for (int j = 0; j < n + 2 * pad; ++j) ext[j] = line[std::min(std::max(j - pad, 0), n - 1) * stride];
    double const loop = c.a1 + c.a2 + c.a3;
    double w1 = ext[0] / (1.0 - loop), w2 = w1, w3 = w1;
    for (double& v : ext) {
        double const w = v + c.a1 * w1 + c.a2 * w2 + c.a3 * w3;
        w3 = w2, w2 = w1, w1 = w;
        v = w;
    }
    double y1 = c.gain * c.gain * ext.back() / (1.0 - loop), y2 = y1, y3 = y1;
    for (int j = n + 2 * pad - 1; j >= 0; --j) {
        double const y = c.gain * c.gain * ext[j] + c.a1 * y1 + c.a2 * y2 + c.a3 * y3;
        y3 = y2, y2 = y1, y1 = y;
        ext[j] = y;
    }
    for (int i = 0; i < n; ++i) line[i * stride] = ext[i + pad];
}

inline Plane RecursiveGaussianSmooth(Plane in, int w, int h, double sigma) {
    RecursiveGaussianCoefficients const c(sigma);
    for (int y = 0; y < h; ++y) RecursiveGaussianLine(&in[y * w], w, 1, c);
    for (int x = 0; x < w; ++x) RecursiveGaussianLine(&in[x], h, w, c);
    return in;
}

inline Plane Equalize(Plane const& plane, int w, int h, RunSettings const& s) {
    static double const sigmas[5] = {1, 4, 16, 64, 128};
    Plane current = plane;
    Plane out(plane.size(), 0.0);
    for (int i = 0; i < 5; ++i) {
        Plane next = s.kernelType == 1 ? RecursiveGaussianSmooth(current, w, h, sigmas[i])
                                       : AtrousSmooth(current, w, h, 1 << i);
        for (std::size_t p = 0; p < out.size(); ++p) out[p] += s.gains[i] * (current[p] - next[p]);
        current = next;
    }
    for (std::size_t p = 0; p < out.size(); ++p) out[p] += s.lowPassGain * current[p];
    return out;
}

// Values of every sample before the conversion to the host's type, in the
// host image's own (x, y, plane) order: planes[c][y * w + x].
inline std::vector<Plane> ReferenceRun(HostImage const& in, RunSettings const& s) {
    int const w = in.width, h = in.height, planes = in.planes;
    double const full = FullScale(in.depthCode);
    std::vector<Plane> input(planes, Plane(w * h));
    for (int c = 0; c < planes; ++c)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) input[c][y * w + x] = in.Get(x, y, c) / full;

    bool const luminance = s.luminanceOnly && planes == 3;
    std::vector<Plane> result = input;
    if (luminance) {
        for (int p = 0; p < w * h; ++p) {
            double const r = input[0][p], g = input[1][p], b = input[2][p];
            result[0][p] = 0.299 * r + 0.587 * g + 0.114 * b;
            result[1][p] = -0.169 * r - 0.331 * g + 0.5 * b;
            result[2][p] = 0.5 * r - 0.419 * g - 0.081 * b;
        }
        result[0] = Equalize(result[0], w, h, s);
    } else {
        for (auto& plane : result) plane = Equalize(plane, w, h, s);
    }

    if (s.halfOffset) {
        double const offset = in.depthCode == 0 ? 128.6 / 255.0 : in.depthCode == 1 ? 16385.1 / 32768.0 : 0.5;
        for (int c = 0; c < (luminance ? 1 : planes); ++c)
            for (double& v : result[c]) v += offset;
    }
    if (luminance) {
        for (int p = 0; p < w * h; ++p) {
            double const y = result[0][p], u = result[1][p], v = result[2][p];
            result[0][p] = y - 0.0009 * u + 1.4017 * v;
            result[1][p] = y - 0.3437 * u - 0.7142 * v;
            result[2][p] = y + 1.7722 * u + 0.001 * v;
        }
    }
    double const k = s.intensity / 100.0;
    for (int c = 0; c < planes; ++c)
        for (int p = 0; p < w * h; ++p) {
            double v = result[c][p];
            if (k < 1.0) v = std::min(std::max(v, 0.0), 1.0) * k + input[c][p] * (1.0 - k);
            result[c][p] = v * full;
        }
    return result;
}

// What a host sample of the given depth becomes when the pre-conversion value
// is v: toward zero, limited to 0..255 or 0..32768 (the host's 16-bit full
// scale). 32-bit samples are not converted.
inline double ToHostSample(double v, int depthCode) {
    if (depthCode == 2) return v;
    double const top = depthCode == 0 ? 255.0 : 32768.0;
    return std::trunc(std::min(std::max(v, 0.0), top));
}

}  // namespace test_support
