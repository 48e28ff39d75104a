// The lane kernels of the recursive Gaussian against the literal per-line
// sequence (forward IIR, flip, boundary step, backward IIR, flip) through the
// one-dimensional routines, bit for bit, on sizes that are not multiples of
// any lane count.
#include <RecursiveGaussianLanes.h>
#include <RecursiveGaussianLanesKernels.h>
#include <ipp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

RecursiveGaussianLaneCoefficients Coefficients(double sigma) {
    double const q = sigma <= 2.5 ? 3.97156 - 4.14554 * std::sqrt(1 - 0.26891 * sigma) : 0.98711 * sigma - 0.9633;
    double const b0 = ((0.422205 * q + 1.4281) * q + 2.44413) * q + 1.57825;
    double const b1 = ((1.26661 * q + 2.85619) * q + 2.44413) * q;
    double const b2 = -((1.26661 * q + 1.4281) * q * q);
    double const b3 = 0.422205 * q * q * q;
    RecursiveGaussianLaneCoefficients c{};
    c.a1 = b1 / b0;
    c.a2 = b2 / b0;
    c.a3 = b3 / b0;
    double const B = 1 - (b1 + b2 + b3) / b0;
    c.S = (c.a1 + c.a2) + c.a3;
    c.B2 = B * B;
    double const f[8] = {1, 0, 0, 0, 1, -c.a1, -c.a2, -c.a3};
    double const b[8] = {c.B2, 0, 0, 0, 1, -c.a1, -c.a2, -c.a3};
    std::memcpy(c.forward, f, sizeof f);
    std::memcpy(c.backward, b, sizeof b);
    double const a1 = c.a1, a2 = c.a2, a3 = c.a3;
    double const K = 1 / ((1 + a1 - a2 + a3) * (1 - a1 - a2 - a3) * (1 + a2 + (a1 - a3) * a3));
    double const M[3][3] = {
        {K * (1 - a2 - a1 * a3 - a3 * a3), K * (a1 + a3) * (a2 + a1 * a3), K * a3 * (a1 + a2 * a3)},
        {K * (a1 + a2 * a3), K * (1 - a2) * (a2 + a1 * a3), K * a3 * (1 - a2 - a1 * a3 - a3 * a3)},
        {K * (a1 * a3 + a2 + a1 * a1 - a2 * a2), K * (a1 * a2 + a3 - a1 * a3 * a3 - a3 * a3 * a3 + a2 * a2 * a3 - a2 * a3),
         K * a3 * (a1 + a2 * a3)}};
    std::memcpy(c.M, M, sizeof M);
    return c;
}

// The per-line sequence, literally, on n contiguous samples.
void FilterLine(float* p, int n, RecursiveGaussianLaneCoefficients const& c, IppsIIRState64f_32f* forward,
                IppsIIRState64f_32f* backward) {
    double const x0 = p[0];
    double const u0 = x0 / (1 - c.S);
    double const forwardDelay[3] = {c.S * u0, (c.a2 + c.a3) * u0, c.a3 * u0};
    ippsIIRSetDlyLine64f_32f(forward, forwardDelay);
    double const last = p[n - 1];
    ippsIIR64f_32f_I(p, n, forward);
    ippsFlip_32f_I(p, n);
    double const uPlus = last / (1 - c.S);
    double const vPlus = uPlus / (1 - c.S);
    double const d[3] = {p[0] - uPlus, p[1] - uPlus, p[2] - uPlus};
    double z[3];
    for (int k = 0; k < 3; ++k) z[k] = c.B2 * (c.M[k][0] * d[0] + c.M[k][1] * d[1] + c.M[k][2] * d[2] + vPlus);
    p[0] = static_cast<float>(z[0]);
    double const backwardDelay[3] = {c.a1 * z[0] + c.a2 * z[1] + c.a3 * z[2], c.a2 * z[0] + c.a3 * z[1], c.a3 * z[0]};
    ippsIIRSetDlyLine64f_32f(backward, backwardDelay);
    ippsIIR64f_32f_I(p + 1, n - 1, backward);
    ippsFlip_32f_I(p, n);
}

// Rows, or columns by way of a transposed copy, through FilterLine.
std::vector<float> Reference(std::vector<float> plane, int width, int height, bool columns,
                             RecursiveGaussianLaneCoefficients const& c) {
    IppsIIRState64f_32f *forward = nullptr, *backward = nullptr;
    ippsIIRInitAlloc64f_32f(&forward, c.forward, 3, nullptr);
    ippsIIRInitAlloc64f_32f(&backward, c.backward, 3, nullptr);
    if (!columns) {
        for (int y = 0; y < height; ++y) FilterLine(&plane[std::size_t(y) * width], width, c, forward, backward);
    } else {
        std::vector<float> line(height);
        for (int x = 0; x < width; ++x) {
            for (int y = 0; y < height; ++y) line[y] = plane[std::size_t(y) * width + x];
            FilterLine(line.data(), height, c, forward, backward);
            for (int y = 0; y < height; ++y) plane[std::size_t(y) * width + x] = line[y];
        }
    }
    ippsIIRFree64f_32f(forward);
    ippsIIRFree64f_32f(backward);
    return plane;
}

std::uint32_t Bits(float v) {
    std::uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

float Sample(int x, int y) {
    unsigned const h = static_cast<unsigned>(x) * 2654435761u ^ static_cast<unsigned>(y) * 40503u;
    // Steps and noise: the recursions see edges and cancellation.
    return ((x / 7 + y / 5) % 3 == 0 ? 0.8f : 0.1f) + static_cast<float>(h % 1000u) / 4096.0f;
}

struct LaneCase {
    int width, height;
    double sigma;
    int step;  // row step in floats
};

// Widths and heights of 3 and around the lane counts 8 and 16, a row step
// wider than the row, and the five sigmas of the decomposition.
const LaneCase kLaneCases[] = {
    {3, 3, 1.0, 3},     {17, 9, 4.0, 17},   {16, 16, 16.0, 21}, {33, 5, 64.0, 40},
    {7, 41, 128.0, 7},  {50, 23, 2.5, 53},  {9, 18, 1.0, 9},    {65, 31, 16.0, 72},
};

enum class Path { Dispatched, Baseline, Avx2 };

class RecursiveLanesTest : public ::testing::TestWithParam<std::tuple<LaneCase, bool, Path>> {};

TEST_P(RecursiveLanesTest, EqualsPerLineSequence) {
    auto const [c, columns, path] = GetParam();
    if (path == Path::Avx2 && !RecursiveGaussianHasAvx2()) GTEST_SKIP() << "no AVX2 path here";
    std::vector<float> plane(std::size_t(c.step) * c.height, 123.0f);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) plane[std::size_t(y) * c.step + x] = Sample(x, y);
    // The reference works on a packed copy; the padding must come back untouched.
    std::vector<float> packed(std::size_t(c.width) * c.height);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) packed[std::size_t(y) * c.width + x] = plane[std::size_t(y) * c.step + x];
    RecursiveGaussianLaneCoefficients const k = Coefficients(c.sigma);
    std::vector<float> const expected = Reference(packed, c.width, c.height, columns, k);

    std::vector<float> block(std::size_t(16) * std::max(c.width, c.height));
    int const step = c.step * 4;
    switch (path) {
    case Path::Dispatched:
        columns ? RecursiveGaussianColumns(plane.data(), step, c.width, c.height, k)
                : RecursiveGaussianRows(plane.data(), step, c.width, c.height, k);
        break;
    case Path::Baseline:
        columns ? RecursiveGaussianColumnsBaseline(plane.data(), step, c.width, c.height, k, block.data())
                : RecursiveGaussianRowsBaseline(plane.data(), step, c.width, c.height, k, block.data());
        break;
    case Path::Avx2:
        columns ? RecursiveGaussianColumnsAvx2(plane.data(), step, c.width, c.height, k, block.data())
                : RecursiveGaussianRowsAvx2(plane.data(), step, c.width, c.height, k, block.data());
        break;
    }
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x)
            ASSERT_EQ(Bits(expected[std::size_t(y) * c.width + x]), Bits(plane[std::size_t(y) * c.step + x]))
                << "x " << x << " y " << y;
        for (int x = c.width; x < c.step; ++x) ASSERT_EQ(plane[std::size_t(y) * c.step + x], 123.0f);
    }
}

std::string LaneCaseName(::testing::TestParamInfo<std::tuple<LaneCase, bool, Path>> const& info) {
    LaneCase const& c = std::get<0>(info.param);
    char const* const paths[] = {"Dispatched", "Baseline", "Avx2"};
    return std::to_string(c.width) + "x" + std::to_string(c.height) + "_sigma" +
           std::to_string(static_cast<int>(c.sigma * 10)) + (std::get<1>(info.param) ? "_columns_" : "_rows_") +
           paths[static_cast<int>(std::get<2>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Sizes, RecursiveLanesTest,
                         ::testing::Combine(::testing::ValuesIn(kLaneCases), ::testing::Bool(),
                                            ::testing::Values(Path::Dispatched, Path::Baseline, Path::Avx2)),
                         LaneCaseName);

}  // namespace
