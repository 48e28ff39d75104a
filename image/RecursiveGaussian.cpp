#include "RecursiveGaussian.h"

#include <cmath>
#include <cstddef>
#include <memory>

#include "CommonPart.h"
#include "RecursiveGaussianLanes.h"
#include "ZoImage.h"

RecursiveGaussianCoefficients::RecursiveGaussianCoefficients(double sigma) {
    // A sigma that is not a number fails the test and takes the linear branch.
    if (sigma <= 2.5)
        q = 3.97156 - 4.14554 * std::sqrt(1.0 - 0.26891 * sigma);
    else
        q = 0.98711 * sigma - 0.9633;

    b0 = ((0.422205 * q + 1.4281) * q + 2.44413) * q + 1.57825;
    b1 = ((1.26661 * q + 2.85619) * q + 2.44413) * q;
    b2 = -((1.26661 * q + 1.4281) * q * q);
    b3 = 0.422205 * q * q * q;

    a1 = b1 / b0;
    a2 = b2 / b0;
    a3 = b3 / b0;
    B = 1.0 - (b1 + b2 + b3) / b0;
    S = (a1 + a2) + a3;

    const double forward[8] = {1.0, 0.0, 0.0, 0.0, 1.0, -a1, -a2, -a3};
    const double backward[8] = {B * B, 0.0, 0.0, 0.0, 1.0, -a1, -a2, -a3};
    for (int i = 0; i < 8; ++i) {
        forwardTaps[i] = forward[i];
        backwardTaps[i] = backward[i];
    }

    const double K = 1.0 / ((1.0 + a1 - a2 + a3) * (1.0 - a1 - a2 - a3) *
                            (1.0 + a2 + (a1 - a3) * a3));
    M[0][0] = K * (1.0 - a2 - a1 * a3 - a3 * a3);
    M[0][1] = K * (a1 + a3) * (a2 + a1 * a3);
    M[0][2] = K * a3 * (a1 + a2 * a3);
    M[1][0] = K * (a1 + a2 * a3);
    M[1][1] = K * (1.0 - a2) * (a2 + a1 * a3);
    M[1][2] = K * a3 * (1.0 - a2 - a1 * a3 - a3 * a3);
    M[2][0] = K * (a1 * a3 + a2 + a1 * a1 - a2 * a2);
    M[2][1] = K * (a1 * a2 + a3 - a1 * a3 * a3 - a3 * a3 * a3 + a2 * a2 * a3 - a2 * a3);
    M[2][2] = K * a3 * (a1 + a2 * a3);
}

namespace {

struct IirStateDeleter {
    void operator()(IppsIIRState64f_32f* state) const { ippsIIRFree64f_32f(state); }
};
using IirState = std::unique_ptr<IppsIIRState64f_32f, IirStateDeleter>;

IirState MakeState(const double (&taps)[8]) {
    IppsIIRState64f_32f* state = nullptr;
    if (ippsIIRInitAlloc64f_32f(&state, taps, 3, nullptr) != ippStsNoErr || !state)
        throw NO_MEMORY_ERROR();
    return IirState(state);
}

// One row of at least three samples, forward and back.
void BlurRow(float* row, int n, RecursiveGaussianCoefficients const& c,
             IppsIIRState64f_32f* forward, IppsIIRState64f_32f* backward) {
    const double a1 = c.a1, a2 = c.a2, a3 = c.a3;
    const double oneMinusS = 1.0 - c.S;

    // Start forward as if the first sample had been running for ever.
    const double x0 = row[0];
    const double u0 = x0 / oneMinusS;
    const double forwardDelay[3] = {c.S * u0, (a2 + a3) * u0, a3 * u0};
    ippsIIRSetDlyLine64f_32f(forward, forwardDelay);
    const double xLast = row[n - 1];

    ippsIIR64f_32f_I(row, n, forward);
    ippsFlip_32f_I(row, n);

    // The backward state that an endless run of the last sample would leave,
    // corrected by how far the last three forward results are from their own
    // steady state.
    const double uPlus = xLast / oneMinusS;
    const double vPlus = uPlus / oneMinusS;
    const double d[3] = {row[0] - uPlus, row[1] - uPlus, row[2] - uPlus};
    const double B2 = c.B * c.B;
    double z[3];
    for (int k = 0; k < 3; ++k) {
        const double s = c.M[k][0] * d[0] + c.M[k][1] * d[1] + c.M[k][2] * d[2] + vPlus;
        z[k] = B2 * s;
    }
    row[0] = static_cast<float>(z[0]);
    const double backwardDelay[3] = {a1 * z[0] + a2 * z[1] + a3 * z[2], a2 * z[0] + a3 * z[1],
                                     a3 * z[0]};
    ippsIIRSetDlyLine64f_32f(backward, backwardDelay);
    ippsIIR64f_32f_I(row + 1, n - 1, backward);
    ippsFlip_32f_I(row, n);
}

}  // namespace

void RecursiveGaussianRowByRow(float* plane, int step, IppiSize size,
                               RecursiveGaussianCoefficients const& c) {
    const int length = size.width;
    // A one-sample row extended by itself is a constant: it stays as it is.
    if (length < 2) return;
    IirState forward = MakeState(c.forwardTaps);
    IirState backward = MakeState(c.backwardTaps);
    for (int y = 0; y < size.height; ++y) {
        float* row = reinterpret_cast<float*>(reinterpret_cast<char*>(plane) +
                                              static_cast<std::ptrdiff_t>(y) * step);
        if (length >= 3) {
            BlurRow(row, length, c, forward.get(), backward.get());
        } else {
            // The boundary step needs three samples. Repeating the last one
            // describes the same endless row, so the result is the same.
            float padded[3] = {row[0], row[1], row[1]};
            BlurRow(padded, 3, c, forward.get(), backward.get());
            row[0] = padded[0];
            row[1] = padded[1];
        }
    }
}

void ZoImage::Gaussian_IIR_Blur(ZoImage const& source, double sigma) {
    // A source larger than the target gives its top-left region, which is
    // then blurred as an image of its own.
    const auto redo = [=](ZoImage& t, ZoImage const& s) { t.Gaussian_IIR_Blur(s, sigma); };
    if (OnCommonPart(*this, source, SourceReach::SourceRegion, redo)) return;
    AllocateIfEmpty(source);
    if (nPlanes == 0) return;  // nothing to blur, and no temporary to make
    const RecursiveGaussianCoefficients coefficients(sigma);
    // Columns are blurred as the rows of a transposed copy, so that every
    // recursion runs over contiguous samples. The lane path filters columns
    // in place with the same arithmetic and leaves the copy's pages untouched.
    ZoImage transposed(height, width, 1);
    for (int j = 0; j < nPlanes; ++j) {
        ZoImage plane = Plane(j);
        plane = source.Plane(j);
        if (width >= 3 && height >= 3) {
            RecursiveGaussianRows(plane.pPlanes[0], plane.pSteps[0], width, height, coefficients);
            RecursiveGaussianColumns(plane.pPlanes[0], plane.pSteps[0], width, height, coefficients);
            continue;
        }
        RecursiveGaussianRowByRow(plane.pPlanes[0], plane.pSteps[0], {width, height}, coefficients);
        transposed.Transpose(plane);
        RecursiveGaussianRowByRow(transposed.pPlanes[0], transposed.pSteps[0], {height, width},
                                  coefficients);
        plane.Transpose(transposed);
    }
}
