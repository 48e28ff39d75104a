// The row and column filters leave out the zero taps of à-trous kernels: the
// results must stay bit for bit those of the full sum in tap order, also where
// a line holds -0, negative subnormals, infinities or NaNs.
#include <ipp_filter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kNegativeSubnormal = -1.0e-45f;  // the smallest subnormal; 0.25 of it rounds to -0

std::vector<float> Atrous(int r) {
    std::vector<float> taps(2 * r + 1, 0.0f);
    taps.front() = 0.25f;
    taps[r] = 0.5f;
    taps.back() = 0.25f;
    return taps;
}

// The full convolution as plainly written: every tap, zeros included, from tap 0.
float FullSum(const std::vector<float>& taps, const float* centre, std::ptrdiff_t stride) {
    float acc = taps[0] * centre[0];
    for (std::size_t i = 1; i < taps.size(); ++i) acc = acc + taps[i] * centre[-static_cast<std::ptrdiff_t>(i) * stride];
    return acc;
}

std::uint32_t Bits(float v) {
    std::uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

// Equal bits; NaN payloads are not part of what the filters promise.
::testing::AssertionResult SameSample(float expected, float actual) {
    if (std::isnan(expected) && std::isnan(actual)) return ::testing::AssertionSuccess();
    if (Bits(expected) == Bits(actual)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << expected << " (0x" << std::hex << Bits(expected)
                                         << "), got " << actual << " (0x" << Bits(actual) << ")";
}

float Ordinary(int x, int y) {
    const unsigned h = static_cast<unsigned>(x) * 2654435761u ^ static_cast<unsigned>(y) * 40503u;
    return static_cast<float>(static_cast<int>(h % 2001u) - 1000) / 37.0f;
}

enum class Pattern {
    Ordinary,        // mixed signs and magnitudes only: the short path is taken
    NegativeZeros,   // -0 everywhere but +1 at one place between the outer taps
    Subnormals,      // like NegativeZeros with the smallest negative subnormal
    Infinity,        // one infinity where only a zero tap reaches it
    NaNs,            // one NaN where only a zero tap reaches it
};

// A line (row or column) of `length` samples. The special values sit on the
// line `special` only, so neighbouring lines show that only the lines that
// hold them fall back to the full sum.
float SampleAt(Pattern pattern, int along, int across, int special, int r) {
    if (across != special || pattern == Pattern::Ordinary) return Ordinary(along, across);
    switch (pattern) {
    case Pattern::NegativeZeros:
        // Full sum: 0.25 * -0 = -0, then + 0 * 1 = +0, and nothing after
        // brings the sign back; leaving the zero taps out would keep -0.
        return along == 3 * r + 1 ? 1.0f : -0.0f;
    case Pattern::Subnormals:
        return along == 3 * r + 1 ? 1.0f : kNegativeSubnormal;
    case Pattern::Infinity:
        return along == 2 * r + 1 ? kInf : Ordinary(along, across);
    case Pattern::NaNs:
        return along == 2 * r + 1 ? kNaN : Ordinary(along, across);
    default:
        return 0.0f;
    }
}

struct SkipCase {
    int radius;
    int length;  // outputs along the filtered direction
    int lines;   // lines across it
    Pattern pattern;
};

const SkipCase kSkipCases[] = {
    {1, 7, 3, Pattern::Ordinary},       {2, 600, 3, Pattern::Ordinary},
    {16, 1100, 2, Pattern::Ordinary},   {1, 9, 4, Pattern::NegativeZeros},
    {4, 40, 3, Pattern::NegativeZeros}, {8, 530, 3, Pattern::Subnormals},
    {2, 21, 3, Pattern::Infinity},      {16, 80, 3, Pattern::NaNs},
};

class SkipZeroTapsTest : public ::testing::TestWithParam<SkipCase> {};

TEST_P(SkipZeroTapsTest, RowFilterEqualsFullSum) {
    const SkipCase c = GetParam();
    const int r = c.radius;
    const int srcWidth = c.length + 2 * r;
    const int special = c.lines / 2;
    std::vector<float> src(static_cast<std::size_t>(srcWidth) * c.lines);
    for (int y = 0; y < c.lines; ++y)
        for (int x = 0; x < srcWidth; ++x) src[static_cast<std::size_t>(y) * srcWidth + x] = SampleAt(c.pattern, x, y, special, r);
    std::vector<float> dst(static_cast<std::size_t>(c.length) * c.lines, 99.0f);
    const auto taps = Atrous(r);

    ASSERT_EQ(ippiFilterRow_32f_C1R(src.data() + r, srcWidth * 4, dst.data(), c.length * 4,
                                    {c.length, c.lines}, taps.data(), 2 * r + 1, r),
              ippStsNoErr);
    for (int y = 0; y < c.lines; ++y)
        for (int x = 0; x < c.length; ++x) {
            const float* centre = &src[static_cast<std::size_t>(y) * srcWidth + x + 2 * r];
            ASSERT_TRUE(SameSample(FullSum(taps, centre, 1), dst[static_cast<std::size_t>(y) * c.length + x]))
                << "row " << y << " column " << x;
        }
}

TEST_P(SkipZeroTapsTest, ColumnFilterEqualsFullSum) {
    const SkipCase c = GetParam();
    const int r = c.radius;
    const int srcHeight = c.length + 2 * r;
    const int width = c.lines;
    const int special = c.lines / 2;
    std::vector<float> src(static_cast<std::size_t>(srcHeight) * width);
    for (int y = 0; y < srcHeight; ++y)
        for (int x = 0; x < width; ++x) src[static_cast<std::size_t>(y) * width + x] = SampleAt(c.pattern, y, x, special, r);
    std::vector<float> dst(static_cast<std::size_t>(c.length) * width, 99.0f);
    const auto taps = Atrous(r);

    ASSERT_EQ(ippiFilterColumn_32f_C1R(src.data() + static_cast<std::size_t>(r) * width, width * 4, dst.data(),
                                       width * 4, {width, c.length}, taps.data(), 2 * r + 1, r),
              ippStsNoErr);
    for (int y = 0; y < c.length; ++y)
        for (int x = 0; x < width; ++x) {
            const float* centre = &src[static_cast<std::size_t>(y + 2 * r) * width + x];
            ASSERT_TRUE(SameSample(FullSum(taps, centre, width), dst[static_cast<std::size_t>(y) * width + x]))
                << "row " << y << " column " << x;
        }
}

const char* const kPatternNames[] = {"Ordinary", "NegativeZeros", "Subnormals", "Infinity", "NaNs"};

INSTANTIATE_TEST_SUITE_P(AtrousKernels, SkipZeroTapsTest, ::testing::ValuesIn(kSkipCases),
                         [](const ::testing::TestParamInfo<SkipCase>& info) {
                             const SkipCase& c = info.param;
                             return std::string(kPatternNames[static_cast<int>(c.pattern)]) + "_r" +
                                    std::to_string(c.radius) + "_" + std::to_string(c.length) + "x" +
                                    std::to_string(c.lines);
                         });

// The fixtures above only show a fault if the full sum really differs from a
// sum without the zero taps there; check that premise by hand for radius 1.
TEST(SkipZeroTapsPremise, NegativeZeroLineDiffersWithoutZeroTaps) {
    const float line[5] = {-0.0f, 1.0f, -0.0f, 1.0f, -0.0f};  // centre at index 2, radius 2
    const float withZeros = ((((0.25f * line[4] + 0.0f * line[3]) + 0.5f * line[2]) + 0.0f * line[1]) + 0.25f * line[0]);
    const float without = (0.25f * line[4] + 0.5f * line[2]) + 0.25f * line[0];
    EXPECT_FALSE(std::signbit(withZeros));
    EXPECT_TRUE(std::signbit(without));
}

}  // namespace
