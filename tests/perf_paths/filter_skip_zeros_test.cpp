// The row and column filters leave out the zero taps of à-trous kernels: the
// results must stay bit for bit those of the full sum in tap order, also where
// a line holds -0, negative subnormals, infinities or NaNs. Every vector width
// (baseline, AVX2, AVX-512) runs the same checks.
#include <ipp_cpu.h>
#include <ipp_filter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kNegativeSubnormal = -1.0e-45f;  // the smallest subnormal; 0.25 of it rounds to -0

const char* const kPathNames[] = {"Baseline", "Avx2", "Avx512"};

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

// The same sum with the zero taps left out: what a filter that skipped them
// where it must not would give.
float SumWithoutZeroTaps(const std::vector<float>& taps, const float* centre, std::ptrdiff_t stride) {
    float acc = taps[0] * centre[0];
    for (std::size_t i = 1; i < taps.size(); ++i)
        if (taps[i] != 0.0f) acc = acc + taps[i] * centre[-static_cast<std::ptrdiff_t>(i) * stride];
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

// Runs the checks of a case with the widest path limited to the parameter's;
// a path this processor lacks is skipped, so that a run shows which paths it
// checked.
template <class Case>
class PathTest : public ::testing::TestWithParam<std::tuple<Case, int>> {
protected:
    void SetUp() override {
        const int path = std::get<1>(this->GetParam());
        if (path > ippTestWidestPath()) GTEST_SKIP() << "this processor lacks the " << kPathNames[path] << " path";
        ippTestLimitPaths(path);
    }
    void TearDown() override { ippTestLimitPaths(-1); }
};

// ---- Lines with special values at chosen places ----------------------------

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
    // Lines across the vector widths of the column filter, with their ends.
    {2, 5, 81, Pattern::Infinity},      {4, 6, 127, Pattern::NegativeZeros},
};

class SkipZeroTapsTest : public PathTest<SkipCase> {};

TEST_P(SkipZeroTapsTest, RowFilterEqualsFullSum) {
    const SkipCase c = std::get<0>(GetParam());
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
    const SkipCase c = std::get<0>(GetParam());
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

INSTANTIATE_TEST_SUITE_P(AtrousKernels, SkipZeroTapsTest,
                         ::testing::Combine(::testing::ValuesIn(kSkipCases), ::testing::Values(0, 1, 2)),
                         [](const ::testing::TestParamInfo<std::tuple<SkipCase, int>>& info) {
                             const SkipCase& c = std::get<0>(info.param);
                             return std::string(kPatternNames[static_cast<int>(c.pattern)]) + "_r" +
                                    std::to_string(c.radius) + "_" + std::to_string(c.length) + "x" +
                                    std::to_string(c.lines) + "_" + kPathNames[std::get<1>(info.param)];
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

// ---- One special value at every place, on lines around the vector widths ----
//
// The vector loops take outputs in steps of four registers, then of one
// register, then one at a time, and check for special values on the loads of
// the first tap. A special value that one of these steps fails to see, or a
// load that runs past the row, shows here: every placement of the value is
// tried on lines as long as, and one longer and shorter than, the steps of
// each width (4, 8, 16 samples a register; 16, 32, 64 a step).

enum class Special { Infinity, NaN, NegativeZeros, NegativeSubnormals };
const char* const kSpecialNames[] = {"Infinity", "NaN", "NegativeZeros", "NegativeSubnormals"};

// The source as the filters see it: `along` is the filtered direction, from
// the first sample that output 0 reads (n - 1 samples before the one under its
// first tap, for a kernel of n taps); `across` the other one.
struct Source {
    int alongCount, acrossCount;
    bool columns;  // true: along is y (the column filter), else x
    std::vector<float> samples;

    Source(int along, int across, bool col)
        : alongCount(along), acrossCount(across), columns(col),
          samples(static_cast<std::size_t>(along) * across) {
        for (int a = 0; a < along; ++a)
            for (int b = 0; b < across; ++b) at(a, b) = Ordinary(a, b);
    }
    std::ptrdiff_t index(int a, int b) const {
        return columns ? static_cast<std::ptrdiff_t>(a) * acrossCount + b : static_cast<std::ptrdiff_t>(b) * alongCount + a;
    }
    float& at(int a, int b) { return samples[static_cast<std::size_t>(index(a, b))]; }
    std::ptrdiff_t alongStride() const { return columns ? acrossCount : 1; }
};

// Places the special value so that the full sum at output `o` differs from a
// sum without zero taps. With c the sample that output o reads with its first
// tap (along o + 2r): a lone infinity or NaN at c - 1, which only a zero tap
// of output o reaches (and the first tap of output o - 1); or -0 (a negative
// subnormal) at c, c - r and c - 2r, under the non-zero taps, with +1 at
// c - 1 under a zero tap.
void Place(Source& s, Special special, int o, int across, int r) {
    const int c = o + 2 * r;
    switch (special) {
    case Special::Infinity: s.at(c - 1, across) = kInf; break;
    case Special::NaN: s.at(c - 1, across) = kNaN; break;
    case Special::NegativeZeros:
    case Special::NegativeSubnormals: {
        const float v = special == Special::NegativeZeros ? -0.0f : kNegativeSubnormal;
        for (int k = 0; k < 3; ++k) s.at(c - k * r, across) = v;
        s.at(c - 1, across) = 1.0f;
        break;
    }
    }
}

struct SweepCase {
    int radius;      // à-trous radius
    bool columns;    // the column filter, else the row filter
    Special special;
};

class SpecialEverywhereTest : public PathTest<SweepCase> {};

// Lengths along the vector loops: the row filter's rows, the column filter's rows too.
const int kLengths[] = {1, 3, 4, 5, 8, 15, 16, 17, 31, 32, 33, 63, 64, 65, 80, 81, 129};

// Runs the filter over `s` into a row-stepped output with spare samples at
// the ends of its rows, compares every output with the full sum and checks
// that the spare samples are untouched. Tap i of output o reads the source
// sample o + anchor - i after the first one the filter is given, which is the
// (n - 1 - anchor)th along. Returns whether some output of the full sum
// differs from the sum without zero taps (the fixture can show a fault).
bool FilterAndCompare(const Source& s, int outputs, const std::vector<float>& taps, int anchor,
                      const std::string& where) {
    const int n = static_cast<int>(taps.size());
    const int lines = s.acrossCount;
    const IppiSize roi = s.columns ? IppiSize{lines, outputs} : IppiSize{outputs, lines};
    const int dstStride = roi.width + 3;
    std::vector<float> dst(static_cast<std::size_t>(dstStride) * roi.height, 99.0f);
    const float* origin = s.samples.data() + s.index(n - 1 - anchor, 0);
    const int srcStep = (s.columns ? lines : s.alongCount) * 4;
    const IppStatus status = s.columns
        ? ippiFilterColumn_32f_C1R(origin, srcStep, dst.data(), dstStride * 4, roi, taps.data(), n, anchor)
        : ippiFilterRow_32f_C1R(origin, srcStep, dst.data(), dstStride * 4, roi, taps.data(), n, anchor);
    EXPECT_EQ(status, ippStsNoErr) << where;
    bool discriminating = false;
    for (int b = 0; b < lines; ++b)
        for (int o = 0; o < outputs; ++o) {
            const float* centre = &s.samples[static_cast<std::size_t>(s.index(o + n - 1, b))];
            const float want = FullSum(taps, centre, s.alongStride());
            discriminating = discriminating || !SameSample(want, SumWithoutZeroTaps(taps, centre, s.alongStride()));
            const int x = s.columns ? b : o, y = s.columns ? o : b;
            const float got = dst[static_cast<std::size_t>(y) * dstStride + x];
            if (!SameSample(want, got)) {
                ADD_FAILURE() << where << ": output " << o << " of line " << b << ": " << SameSample(want, got).message();
                return discriminating;
            }
        }
    for (int y = 0; y < roi.height; ++y)
        for (int x = roi.width; x < dstStride; ++x)
            if (dst[static_cast<std::size_t>(y) * dstStride + x] != 99.0f) {
                ADD_FAILURE() << where << ": wrote past row " << y;
                return discriminating;
            }
    return discriminating;
}

TEST_P(SpecialEverywhereTest, EqualsFullSum) {
    const SweepCase c = std::get<0>(GetParam());
    const int r = c.radius;
    const bool lone = c.special == Special::Infinity || c.special == Special::NaN;
    for (int length : kLengths) {
        // Row filter: one row of `length` outputs above an ordinary one, the
        // special value placed at every output in turn. Column filter: rows of
        // `length` samples, the special value in every column in turn, placed
        // for output row 1 (a lone value then sits on the row that output row
        // 0 reads first) or, for -0, for output row 2r + 1, so that all three
        // of its rows are ones that an output reads first (the rows before
        // output row 0 are checked apart from the vector loops).
        const int outputs = c.columns ? 2 * r + 3 : length;
        const int lines = c.columns ? length : 2;
        int discriminating = 0;
        for (int place = 0; place < length; ++place) {
            Source s(outputs + 2 * r, lines, c.columns);
            if (c.columns)
                Place(s, c.special, lone ? 1 : 2 * r + 1, place, r);
            else
                Place(s, c.special, place, 0, r);
            const std::string where = "length " + std::to_string(length) + ", placed at " + std::to_string(place);
            if (FilterAndCompare(s, outputs, Atrous(r), r, where)) ++discriminating;
            if (HasFailure()) return;
        }
        // Every placement must be able to show a fault, else the sweep proves little.
        EXPECT_EQ(discriminating, length) << "length " << length;
    }
}

const SweepCase kSweepCases[] = {
    {2, false, Special::Infinity},  {2, false, Special::NaN},           {2, false, Special::NegativeZeros},
    {16, false, Special::Infinity}, {16, false, Special::NegativeSubnormals},
    {4, false, Special::NegativeSubnormals},
    {2, true, Special::Infinity},   {2, true, Special::NaN},            {2, true, Special::NegativeZeros},
    {8, true, Special::Infinity},   {16, true, Special::NegativeSubnormals},
};

INSTANTIATE_TEST_SUITE_P(AtrousKernels, SpecialEverywhereTest,
                         ::testing::Combine(::testing::ValuesIn(kSweepCases), ::testing::Values(0, 1, 2)),
                         [](const ::testing::TestParamInfo<std::tuple<SweepCase, int>>& info) {
                             const SweepCase& c = std::get<0>(info.param);
                             return std::string(c.columns ? "Column" : "Row") + "_r" + std::to_string(c.radius) + "_" +
                                    kSpecialNames[static_cast<int>(c.special)] + "_" + kPathNames[std::get<1>(info.param)];
                         });

// ---- Kernels without zero taps -----------------------------------------------
//
// Any kernel of up to 64 taps takes the same vector loops for its full sum;
// longer ones take plain loops. Taps of mixed signs, anchors off the centre,
// and infinities, NaNs and -0 among the samples, which the full sums carry
// through like any other value.

struct DenseCase {
    int taps, anchor;
    bool columns;
};

class DenseTapsTest : public PathTest<DenseCase> {};

std::vector<float> MixedTaps(int n) {
    std::vector<float> taps(n);
    for (int i = 0; i < n; ++i) taps[i] = 0.1f + 0.013f * static_cast<float>((i * 7) % n) - 0.05f * (i % 3);
    return taps;
}

TEST_P(DenseTapsTest, EqualsFullSum) {
    const DenseCase c = std::get<0>(GetParam());
    // Sparse enough that most sums of 65 taps stay finite.
    const float specials[] = {-0.0f, kInf, kNegativeSubnormal, kNaN, -kInf};
    for (int length : kLengths) {
        const int outputs = c.columns ? 3 : length;
        const int lines = c.columns ? length : 2;
        Source s(outputs + c.taps - 1, lines, c.columns);
        for (std::size_t i = 0; i < s.samples.size(); i += 97) s.samples[i] = specials[(i / 97) % 5];
        FilterAndCompare(s, outputs, MixedTaps(c.taps), c.anchor, "length " + std::to_string(length));
        if (HasFailure()) return;
    }
}

const DenseCase kDenseCases[] = {
    {4, 0, false}, {9, 2, false}, {64, 63, false}, {65, 30, false},
    {4, 3, true},  {9, 6, true},  {64, 0, true},   {65, 40, true},
};

INSTANTIATE_TEST_SUITE_P(MixedTaps, DenseTapsTest,
                         ::testing::Combine(::testing::ValuesIn(kDenseCases), ::testing::Values(0, 1, 2)),
                         [](const ::testing::TestParamInfo<std::tuple<DenseCase, int>>& info) {
                             const DenseCase& c = std::get<0>(info.param);
                             return std::string(c.columns ? "Column" : "Row") + "_taps" + std::to_string(c.taps) +
                                    "_anchor" + std::to_string(c.anchor) + "_" + kPathNames[std::get<1>(info.param)];
                         });

}  // namespace
