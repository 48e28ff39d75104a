// Row and column filters: a true convolution, the sum order fixed, and no
// read beyond the samples the convolution needs.
#include <ipp_filter.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Deterministic samples with mixed signs and magnitudes, so that a changed
// summation order shows up in the last bits.
float Sample(int x, int y) {
    const unsigned h = static_cast<unsigned>(x) * 2654435761u ^ static_cast<unsigned>(y) * 40503u;
    return static_cast<float>(static_cast<int>(h % 2001u) - 1000) / 37.0f;
}

std::vector<float> Taps(int n) {
    std::vector<float> taps(n);
    for (int i = 0; i < n; ++i) taps[i] = 0.1f + 0.013f * static_cast<float>((i * 7) % n) - 0.05f * (i % 3);
    return taps;
}

// The plain loop: products added in tap order, in float, starting from tap 0.
float Convolve(const std::vector<float>& taps, int anchor, const std::vector<float>& line, int at) {
    float acc = taps[0] * line[at + anchor];
    for (int i = 1; i < static_cast<int>(taps.size()); ++i) acc = acc + taps[i] * line[at + anchor - i];
    return acc;
}

struct FilterCase {
    int width, height, taps, anchor, padFloats;
};

// Widths on both sides of the internal block length, odd kernels, an
// off-centre anchor and row steps wider than the rows.
const FilterCase kCases[] = {
    {1, 1, 1, 0, 0},    {7, 3, 3, 1, 0},     {513, 2, 5, 2, 3},   {1029, 3, 33, 16, 5},
    {600, 4, 9, 2, 16}, {17, 600, 17, 8, 1}, {1200, 2, 4, 3, 0},  {31, 5, 4, 0, 7},
};

class FilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterTest, RowFilterMatchesPlainLoopBitForBit) {
    const FilterCase c = GetParam();
    const int left = c.taps - 1 - c.anchor;  // samples read before each output
    const int srcWidth = c.width + c.taps - 1;
    const int srcStride = srcWidth + c.padFloats;
    // Exactly the samples the filter may read: one row too many would sit past
    // the end of this vector and the sanitizer build would catch it.
    std::vector<float> src(static_cast<size_t>(srcStride) * (c.height - 1) + srcWidth);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < srcWidth; ++x) src[static_cast<size_t>(y) * srcStride + x] = Sample(x, y);
    const int dstStride = c.width + c.padFloats;
    std::vector<float> dst(static_cast<size_t>(dstStride) * c.height, -7.0f);
    const auto taps = Taps(c.taps);

    ASSERT_EQ(ippiFilterRow_32f_C1R(src.data() + left, srcStride * 4, dst.data(), dstStride * 4,
                                    {c.width, c.height}, taps.data(), c.taps, c.anchor),
              ippStsNoErr);
    for (int y = 0; y < c.height; ++y) {
        std::vector<float> line(src.begin() + static_cast<long>(y) * srcStride,
                                src.begin() + static_cast<long>(y) * srcStride + srcWidth);
        for (int x = 0; x < c.width; ++x) {
            const float want = Convolve(taps, c.anchor, line, x + left);
            const float got = dst[static_cast<size_t>(y) * dstStride + x];
            ASSERT_EQ(0, std::memcmp(&want, &got, 4)) << "x " << x << " y " << y;
        }
        for (int x = c.width; x < dstStride; ++x)
            ASSERT_EQ(dst[static_cast<size_t>(y) * dstStride + x], -7.0f) << "wrote past the row";
    }
}

TEST_P(FilterTest, ColumnFilterMatchesPlainLoopBitForBit) {
    const FilterCase c = GetParam();
    const int above = c.taps - 1 - c.anchor;
    const int srcHeight = c.height + c.taps - 1;
    const int srcStride = c.width + c.padFloats;
    std::vector<float> src(static_cast<size_t>(srcStride) * (srcHeight - 1) + c.width);
    for (int y = 0; y < srcHeight; ++y)
        for (int x = 0; x < c.width; ++x) src[static_cast<size_t>(y) * srcStride + x] = Sample(x, y);
    const int dstStride = c.width + c.padFloats;
    std::vector<float> dst(static_cast<size_t>(dstStride) * c.height, -7.0f);
    const auto taps = Taps(c.taps);

    ASSERT_EQ(ippiFilterColumn_32f_C1R(src.data() + static_cast<size_t>(above) * srcStride,
                                       srcStride * 4, dst.data(), dstStride * 4,
                                       {c.width, c.height}, taps.data(), c.taps, c.anchor),
              ippStsNoErr);
    for (int x = 0; x < c.width; ++x) {
        std::vector<float> line(srcHeight);
        for (int y = 0; y < srcHeight; ++y) line[y] = src[static_cast<size_t>(y) * srcStride + x];
        for (int y = 0; y < c.height; ++y) {
            const float want = Convolve(taps, c.anchor, line, y + above);
            const float got = dst[static_cast<size_t>(y) * dstStride + x];
            ASSERT_EQ(0, std::memcmp(&want, &got, 4)) << "x " << x << " y " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FilterTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FilterCase>& info) {
                             const FilterCase& c = info.param;
                             return std::to_string(c.width) + "x" + std::to_string(c.height) + "_taps" +
                                    std::to_string(c.taps) + "_anchor" + std::to_string(c.anchor) +
                                    "_pad" + std::to_string(c.padFloats);
                         });

// Tap 0 weighs the sample `anchor` places ahead: a shift kernel shows the
// orientation that a symmetric kernel would hide.
TEST(FilterOrientation, TapsApplyInReverseOrder) {
    const float src[5] = {1, 2, 3, 4, 5};
    const float taps[3] = {1, 10, 100};
    float row[3];
    ASSERT_EQ(ippiFilterRow_32f_C1R(src + 1, 20, row, 12, {3, 1}, taps, 3, 1), ippStsNoErr);
    // out(x) = 1 * src(x + 1) + 10 * src(x) + 100 * src(x - 1), x from source index 1.
    EXPECT_EQ(row[0], 3 + 20 + 100);
    EXPECT_EQ(row[1], 4 + 30 + 200);
    EXPECT_EQ(row[2], 5 + 40 + 300);

    float column[3];
    ASSERT_EQ(ippiFilterColumn_32f_C1R(src + 1, 4, column, 4, {1, 3}, taps, 3, 1), ippStsNoErr);
    EXPECT_EQ(column[0], 123);
    EXPECT_EQ(column[1], 234);
    EXPECT_EQ(column[2], 345);
}

TEST(FilterArguments, RefusedWithoutWriting) {
    float src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    float dst[4] = {-1, -1, -1, -1};
    const float taps[3] = {0.25f, 0.5f, 0.25f};
    struct Bad {
        const float* src;
        float* dst;
        IppiSize roi;
        const float* taps;
        int n, anchor, step;
    } cases[] = {
        {nullptr, dst, {2, 1}, taps, 3, 1, 16}, {src + 1, nullptr, {2, 1}, taps, 3, 1, 16},
        {src + 1, dst, {2, 1}, nullptr, 3, 1, 16}, {src + 1, dst, {0, 1}, taps, 3, 1, 16},
        {src + 1, dst, {2, 0}, taps, 3, 1, 16},    {src + 1, dst, {2, 1}, taps, 0, 0, 16},
        {src + 1, dst, {2, 1}, taps, 3, 3, 16},    {src + 1, dst, {2, 1}, taps, 3, -1, 16},
        {src + 1, dst, {2, 1}, taps, 3, 1, 0},
    };
    for (const Bad& b : cases) {
        EXPECT_LT(ippiFilterRow_32f_C1R(b.src, b.step, b.dst, b.step, b.roi, b.taps, b.n, b.anchor), 0);
        EXPECT_LT(ippiFilterColumn_32f_C1R(b.src, b.step, b.dst, b.step, b.roi, b.taps, b.n, b.anchor), 0);
    }
    for (float v : dst) EXPECT_EQ(v, -1);
}

}  // namespace
