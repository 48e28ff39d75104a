// Per-sample routines, thresholds, extremes and the colour twist.
#include <ipp_pointwise.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// One row of samples, filtered through the in-place and the source forms.
std::vector<float> ThresholdRow(std::vector<float> v, float tLT, float vLT, float tGT, float vGT,
                                IppStatus* status) {
    // One row holds every value; the step is just that row's length in bytes, since no row follows
    // it.
    const IppiSize roi{static_cast<int>(v.size()), 1};
    const int step = static_cast<int>(v.size() * sizeof(float));
    std::vector<float> out(v.size(), -99.0f);
    *status = ippiThreshold_LTValGTVal_32f_C1R(v.data(), step, out.data(), step, roi, tLT, vLT, tGT, vGT);
    // The in-place call overwrites v itself, after the source form has already read it, so both
    // forms see the same input.
    const IppStatus inPlace = ippiThreshold_LTValGTVal_32f_C1IR(v.data(), step, roi, tLT, vLT, tGT, vGT);
    EXPECT_EQ(inPlace, *status);
    // Only a successful pair is compared; on refusal v is returned as the in-place call left it,
    // which the crossed-bounds test expects to equal the input.
    if (*status >= 0) {
        for (size_t i = 0; i < v.size(); ++i) EXPECT_TRUE(SameBits(v[i], out[i])) << i;
    }
    return v;
}

// Each want row follows strict comparisons: a sample changes only below tLT or above tGT, so bound
// values and NaN samples stay, and a NaN bound compares false; in the last case -1 < 0 becomes 7
// while 2 > NaN fails.
TEST(Threshold, StrictComparisonsNaNAndInfinities) {
    struct Case {
        const char* what;
        std::vector<float> in;
        float tLT, vLT, tGT, vGT;
        std::vector<float> want;
    } cases[] = {
        {"clamp to [0, 1]", {-0.25f, 0, 0.5f, 1, 1.75f}, 0, 0, 1, 1, {0, 0, 0.5f, 1, 1}},
        {"values on the bounds stay", {0.1f, 0.2f, 0.5f, 0.8f, 0.9f}, 0.2f, 0, 0.8f, 1, {0, 0.2f, 0.5f, 0.8f, 1}},
        {"NaN passes", {kNaN, -1, 2}, 0, 0, 1, 1, {kNaN, 0, 1}},
        {"infinities", {-kInf, kInf, 0.5f}, 0, -5, 1, 5, {-5, 5, 0.5f}},
        {"equal bounds", {0.49f, 0.5f, 0.51f}, 0.5f, 0, 0.5f, 1, {0, 0.5f, 1}},
        {"infinite bounds keep all finite values", {-3e38f, 3e38f}, -kInf, 0, kInf, 0, {-3e38f, 3e38f}},
        {"NaN bounds compare false", {-1, 0.5f, 2}, kNaN, 7, kNaN, 8, {-1, 0.5f, 2}},
        {"NaN upper bound alone", {-1, 0.5f, 2}, 0, 7, kNaN, 8, {7, 0.5f, 2}},
    };
    for (const Case& c : cases) {
        IppStatus status;
        const auto got = ThresholdRow(c.in, c.tLT, c.vLT, c.tGT, c.vGT, &status);
        EXPECT_EQ(status, ippStsNoErr) << c.what;
        // A NaN result is accepted through isnan, since its bits need not equal the expected quiet
        // NaN.
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(SameBits(got[i], c.want[i]) || (std::isnan(got[i]) && std::isnan(c.want[i])))
                << c.what << " at " << i << ": " << got[i];
    }
}

TEST(Threshold, CrossedBoundsAreRefusedAndNothingIsWritten) {
    IppStatus status;
    const std::vector<float> in{-1, 0.5f, 2};
    // The lower bound 0 lies above the upper bound -0.5; the returned row is the in-place buffer,
    // so equality with the input shows the refused in-place call wrote nothing.
    EXPECT_EQ(ThresholdRow(in, 0, 0, -0.5f, -0.5f, &status), in);  // as Threshold_I(-0.5) does
    EXPECT_LT(status, 0);
    EXPECT_EQ(ThresholdRow(in, 0.8f, 0, 0.2f, 1, &status), in);
    EXPECT_LT(status, 0);
}

TEST(Threshold, SingleSidedForms) {
    std::vector<float> v{0.2f, 0.5f, 0.7f, kNaN};
    std::vector<float> lt(4), gt(4);
    const IppiSize roi{4, 1};
    // Step 16 is the row's four floats in bytes. LT lifts values below 0.5 to 0.5 and GT lowers
    // those above; 0.5 itself and the NaN pass through both.
    ASSERT_EQ(ippiThreshold_LT_32f_C1R(v.data(), 16, lt.data(), 16, roi, 0.5f), ippStsNoErr);
    ASSERT_EQ(ippiThreshold_GT_32f_C1R(v.data(), 16, gt.data(), 16, roi, 0.5f), ippStsNoErr);
    EXPECT_EQ(lt[0], 0.5f);
    EXPECT_EQ(lt[1], 0.5f);
    EXPECT_EQ(lt[2], 0.7f);
    EXPECT_TRUE(std::isnan(lt[3]));
    EXPECT_EQ(gt[0], 0.2f);
    EXPECT_EQ(gt[1], 0.5f);
    EXPECT_EQ(gt[2], 0.5f);
    EXPECT_TRUE(std::isnan(gt[3]));
}

// Square root, exponential, logarithm and absolute value against the C
// library sample by sample (the square root must be exact; the others are
// the same library functions, so the bits agree), over a region with a row
// step wider than the row, in both forms. Rows longer than one internal block.
TEST(PerSample, MatchesTheLibraryInBothForms) {
    // Rows hold 300 samples in 311-float steps, leaving 11 padding floats of 123; every sample,
    // 0.01 + 0.37 x + 5 y, is positive, so square root and logarithm stay in their domains.
    const int width = 300, height = 3, stride = 311;
    std::vector<float> src(static_cast<size_t>(stride) * height, 123.0f);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) src[static_cast<size_t>(y) * stride + x] = 0.01f + 0.37f * x + 5.0f * y;
    struct Op {
        const char* name;
        IppStatus (*form)(const Ipp32f*, int, Ipp32f*, int, IppiSize);
        IppStatus (*inPlace)(Ipp32f*, int, IppiSize);
        float (*reference)(float);
    } ops[] = {
        {"sqrt", ippiSqrt_32f_C1R, ippiSqrt_32f_C1IR, [](float v) { return std::sqrt(v); }},
        {"exp", ippiExp_32f_C1R, ippiExp_32f_C1IR, [](float v) { return std::exp(v); }},
        {"ln", ippiLn_32f_C1R, ippiLn_32f_C1IR, [](float v) { return std::log(v); }},
        {"abs", ippiAbs_32f_C1R, ippiAbs_32f_C1IR, [](float v) { return std::fabs(v); }},
    };
    for (const Op& op : ops) {
        std::vector<float> in = src;
        // The largest sample, 0.01 + 0.37 * 299 + 10 = 120.64, has an exponential beyond float
        // range; divided by 16 it is about 7.54, whose exponential near 1880 stays finite.
        if (op.form == ippiExp_32f_C1R)
            for (float& v : in) v /= 16;
        // Every other element, padding included, is negated so Abs sees both signs.
        if (op.form == ippiAbs_32f_C1R)
            for (size_t i = 0; i < in.size(); i += 2) in[i] = -in[i];
        // out's padding starts at -5 to catch a write past the row; same is the buffer for the
        // in-place form.
        std::vector<float> out(in.size(), -5.0f), same = in;
        ASSERT_EQ(op.form(in.data(), stride * 4, out.data(), stride * 4, {width, height}), ippStsNoErr);
        ASSERT_EQ(op.inPlace(same.data(), stride * 4, {width, height}), ippStsNoErr);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < stride; ++x) {
                const size_t i = static_cast<size_t>(y) * stride + x;
                if (x >= width) {
                    ASSERT_EQ(out[i], -5.0f) << op.name << ": wrote past the row";
                    continue;
                }
                const float want = op.reference(in[i]);
                ASSERT_TRUE(SameBits(out[i], want)) << op.name << " " << x << "," << y;
                ASSERT_TRUE(SameBits(same[i], want)) << op.name << " in place " << x << "," << y;
            }
        }
    }
}

TEST(PerSample, OutOfDomainGivesNaNOrInfinityWithAWarning) {
    float v[3] = {4, -1, 0};
    float out[3];
    // Row {4, -1, 0}: the square root still writes every sample, 2 and NaN, while reporting the
    // negative argument.
    EXPECT_EQ(ippiSqrt_32f_C1R(v, 12, out, 12, {3, 1}), ippStsSqrtNegArg);
    EXPECT_EQ(out[0], 2.0f);
    EXPECT_TRUE(std::isnan(out[1]));
    // The logarithm warns with a positive status and gives NaN for -1 and minus infinity for 0; a
    // lone zero reports ippStsLnZeroArg specifically.
    EXPECT_GT(ippiLn_32f_C1R(v, 12, out, 12, {3, 1}), 0);
    EXPECT_TRUE(std::isnan(out[1]));
    EXPECT_EQ(out[2], -kInf);
    float z[1] = {0};
    EXPECT_EQ(ippiLn_32f_C1IR(z, 4, {1, 1}), ippStsLnZeroArg);
}

TEST(PerSample, NullPointersAndEmptyRegionsAreRefused) {
    float v[2] = {1, 2};
    // Each call carries one fault: null source, null destination, zero width, zero step, null
    // in-place buffer. v unchanged shows the refused in-place calls on it wrote nothing.
    EXPECT_LT(ippiSqrt_32f_C1R(nullptr, 8, v, 8, {2, 1}), 0);
    EXPECT_LT(ippiAbs_32f_C1R(v, 8, nullptr, 8, {2, 1}), 0);
    EXPECT_LT(ippiExp_32f_C1IR(v, 8, {0, 1}), 0);
    EXPECT_LT(ippiLn_32f_C1IR(v, 0, {2, 1}), 0);
    EXPECT_LT(ippiThreshold_LTValGTVal_32f_C1IR(nullptr, 8, {2, 1}, 0, 0, 1, 1), 0);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], 2);
}

TEST(Extremes, OverTheRegionOnlyAndSkippingNaN) {
    // Row step of 4 samples, region 3 x 2: the fourth column must be ignored.
    const float plane[8] = {kNaN, 0.5f, -2.0f, -100.0f, 7.0f, kNaN, 3.0f, 100.0f};
    float lo = 0, hi = 0;
    ASSERT_EQ(ippiMin_32f_C1R(plane, 16, {3, 2}, &lo), ippStsNoErr);
    ASSERT_EQ(ippiMax_32f_C1R(plane, 16, {3, 2}, &hi), ippStsNoErr);
    // -100 and 100 sit in the fourth column and the NaNs inside the region, so -2 and 7 come out
    // only if the region is respected and NaN skipped.
    EXPECT_EQ(lo, -2.0f);
    EXPECT_EQ(hi, 7.0f);
    const float nans[2] = {kNaN, kNaN};
    // With nothing but NaN to choose from the minimum is NaN; this call's status is not checked.
    ippiMin_32f_C1R(nans, 8, {2, 1}, &lo);
    EXPECT_TRUE(std::isnan(lo));
    EXPECT_LT(ippiMax_32f_C1R(plane, 16, {3, 2}, nullptr), 0);
}

// The twist of one pixel in double, from the defining formula; float
// evaluation of four terms can differ from it by a few ulps of the largest
// term, well below 1e-6 for values of order 1.
void ExpectTwist(const float m[3][4], const float s[3], const float d[3]) {
    for (int c = 0; c < 3; ++c) {
        // The fourth entry of each row of m is an offset added with no sample.
        const double want = double(m[c][0]) * s[0] + double(m[c][1]) * s[1] + double(m[c][2]) * s[2] + m[c][3];
        EXPECT_NEAR(d[c], want, 1e-6) << "plane " << c;
    }
}

TEST(ColorTwist, InPlaceEqualsOutOfPlace) {
    const float m[3][4] = {{0.299f, 0.587f, 0.114f, 0.0f},
                           {-0.14713f, -0.28886f, 0.436f, 0.1f},
                           {0.615f, -0.51499f, -0.10001f, -0.25f}};
    // Source padding holds 42 and output padding -1, so the checks below can tell which buffer a
    // stray write hit.
    const int width = 700, height = 3, stride = 709;  // several blocks, padded rows
    std::vector<float> planes[3];
    for (int c = 0; c < 3; ++c) {
        planes[c].assign(static_cast<size_t>(stride) * height, 42.0f);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                planes[c][static_cast<size_t>(y) * stride + x] = static_cast<float>((x * (c + 3) + y * 7) % 101) / 100.0f;
    }
    std::vector<float> out[3];
    for (auto& o : out) o.assign(planes[0].size(), -1.0f);
    const Ipp32f* src[3] = {planes[0].data(), planes[1].data(), planes[2].data()};
    Ipp32f* dst[3] = {out[0].data(), out[1].data(), out[2].data()};
    ASSERT_EQ(ippiColorTwist_32f_P3R(src, stride * 4, dst, stride * 4, {width, height}, m), ippStsNoErr);

    std::vector<float> inPlace[3] = {planes[0], planes[1], planes[2]};
    Ipp32f* both[3] = {inPlace[0].data(), inPlace[1].data(), inPlace[2].data()};
    // The same arrays serve as source and destination, so each pixel's three inputs have to be
    // read before any of its outputs is stored; bitwise equality with the separate result tests
    // that.
    ASSERT_EQ(ippiColorTwist_32f_P3R(both, stride * 4, both, stride * 4, {width, height}, m), ippStsNoErr);

    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < stride; ++x) {
            const size_t i = static_cast<size_t>(y) * stride + x;
            for (int c = 0; c < 3; ++c) {
                if (x >= width) {
                    ASSERT_EQ(out[c][i], -1.0f);
                    ASSERT_EQ(inPlace[c][i], 42.0f);
                    continue;
                }
                ASSERT_TRUE(SameBits(out[c][i], inPlace[c][i])) << c << " " << x << "," << y;
            }
            if (x < width) {
                const float s[3] = {planes[0][i], planes[1][i], planes[2][i]};
                const float d[3] = {out[0][i], out[1][i], out[2][i]};
                ExpectTwist(m, s, d);
            }
        }
    }
}

TEST(ColorTwist, AnyNullPlaneIsRefused) {
    float a[1] = {1}, b[1] = {2}, c[1] = {3};
    const float m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    const Ipp32f* src[3] = {a, nullptr, c};
    Ipp32f* dst[3] = {a, b, c};
    // A null second source plane, then a null third destination plane, must each be refused; a,
    // which is source and destination plane 0, stays 1.
    EXPECT_LT(ippiColorTwist_32f_P3R(src, 4, dst, 4, {1, 1}, m), 0);
    const Ipp32f* good[3] = {a, b, c};
    Ipp32f* badDst[3] = {a, b, nullptr};
    EXPECT_LT(ippiColorTwist_32f_P3R(good, 4, badDst, 4, {1, 1}, m), 0);
    EXPECT_EQ(a[0], 1);
}

}  // namespace
