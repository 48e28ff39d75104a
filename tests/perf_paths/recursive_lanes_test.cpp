// The lane kernels of the recursive Gaussian against the literal per-row
// sequence (forward IIR, flip, boundary step, backward IIR, flip), bit for
// bit, on sizes that are not multiples of any lane count.
#include <RecursiveGaussianLanes.h>
#include <RecursiveGaussianLanesKernels.h>
#include <RecursiveGaussian.h>
#include <ZoImage.h>
#include <ipp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Rows through the literal per-row sequence; columns as the rows of a
// transposed copy, the way the blur did it before it had lanes.
std::vector<float> Reference(std::vector<float> plane, int width, int height, bool columns,
                             RecursiveGaussianCoefficients const& c) {
    if (!columns) {
        RecursiveGaussianRowByRow(plane.data(), width * 4, {width, height}, c);
        return plane;
    }
    std::vector<float> transposed(plane.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) transposed[std::size_t(x) * height + y] = plane[std::size_t(y) * width + x];
    RecursiveGaussianRowByRow(transposed.data(), height * 4, {height, width}, c);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) plane[std::size_t(y) * width + x] = transposed[std::size_t(x) * height + y];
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
    {97, 35, 4.0, 100}, {34, 70, 64.0, 34},
};

enum class Path { Dispatched, Baseline, Avx2, Avx512 };

class RecursiveLanesTest : public ::testing::TestWithParam<std::tuple<LaneCase, bool, Path>> {};

TEST_P(RecursiveLanesTest, EqualsPerLineSequence) {
    auto const [c, columns, path] = GetParam();
    if (path == Path::Avx2 && !RecursiveGaussianHasAvx2()) GTEST_SKIP() << "no AVX2 path here";
    if (path == Path::Avx512 && !RecursiveGaussianHasAvx512()) GTEST_SKIP() << "no AVX-512 path here";
    std::vector<float> plane(std::size_t(c.step) * c.height, 123.0f);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) plane[std::size_t(y) * c.step + x] = Sample(x, y);
    // The reference works on a packed copy; the padding must come back untouched.
    std::vector<float> packed(std::size_t(c.width) * c.height);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) packed[std::size_t(y) * c.width + x] = plane[std::size_t(y) * c.step + x];
    RecursiveGaussianCoefficients const k(c.sigma);
    std::vector<float> const expected = Reference(packed, c.width, c.height, columns, k);

    std::vector<float> block(std::size_t(kMaxLanes) * std::max(c.width, c.height));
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
    case Path::Avx512:
        columns ? RecursiveGaussianColumnsAvx512(plane.data(), step, c.width, c.height, k, block.data())
                : RecursiveGaussianRowsAvx512(plane.data(), step, c.width, c.height, k, block.data());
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
    char const* const paths[] = {"Dispatched", "Baseline", "Avx2", "Avx512"};
    return std::to_string(c.width) + "x" + std::to_string(c.height) + "_sigma" +
           std::to_string(static_cast<int>(c.sigma * 10)) + (std::get<1>(info.param) ? "_columns_" : "_rows_") +
           paths[static_cast<int>(std::get<2>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Sizes, RecursiveLanesTest,
                         ::testing::Combine(::testing::ValuesIn(kLaneCases), ::testing::Bool(),
                                            ::testing::Values(Path::Dispatched, Path::Baseline, Path::Avx2, Path::Avx512)),
                         LaneCaseName);

// The whole blur, which takes the lanes, against rows, transpose, rows,
// transpose through the per-row sequence, on every plane of an image.
TEST(RecursiveLanesBlur, EqualsRowsAndTransposedRows) {
    struct Size {
        int width, height;
        double sigma;
    };
    for (Size const s : {Size{19, 13, 4.0}, Size{3, 70, 1.0}, Size{45, 3, 128.0}, Size{37, 29, 16.0}}) {
        ZoImage source(s.width, s.height, 3);
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.width; ++x)
                    reinterpret_cast<float*>(reinterpret_cast<char*>(source.pPlanes[p]) + std::ptrdiff_t(y) * source.pSteps[p])[x] =
                        Sample(x + 11 * p, y);
        ZoImage blurred;
        blurred.Gaussian_IIR_Blur(source, s.sigma);
        RecursiveGaussianCoefficients const c(s.sigma);
        for (int p = 0; p < 3; ++p) {
            std::vector<float> packed(std::size_t(s.width) * s.height);
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.width; ++x) packed[std::size_t(y) * s.width + x] = source.At(p, x, y);
            RecursiveGaussianRowByRow(packed.data(), s.width * 4, {s.width, s.height}, c);
            std::vector<float> const expected = Reference(packed, s.width, s.height, true, c);
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.width; ++x)
                    ASSERT_EQ(Bits(expected[std::size_t(y) * s.width + x]), Bits(blurred.At(p, x, y)))
                        << s.width << "x" << s.height << " plane " << p << " x " << x << " y " << y;
        }
    }
}

}  // namespace
