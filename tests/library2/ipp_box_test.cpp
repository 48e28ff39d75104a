// The box filter of our IPP layer against a plain double-precision window mean.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "ipp.h"
#include "reference.h"

namespace {

// The filter keeps exact window sums in double and rounds the mean once, so it
// lies within a float rounding of the double reference; inputs are in [0, 1]
// and 2^-23 is one unit in the last place just below 1.
constexpr double kTol = 0x1p-23;

// Asks for the size of a single-channel float box filter's work buffer. Starting `size` at -1
// makes a call that never writes it fail the EXPECT_GT check. The buffer always gets at least one
// byte, so `data()` points at storage even after a failure.
std::vector<Ipp8u> BoxBuffer(IppiSize roi, IppiSize mask) {
    int size = -1;
    EXPECT_EQ(ippiFilterBoxBorderGetBufferSize(roi, mask, ipp32f, 1, &size), ippStsNoErr);
    EXPECT_GT(size, 0);
    return std::vector<Ipp8u>(size > 0 ? size : 1);
}

// Uses a square mask of side 2r + 1, so r = 0 gives 1x1 and r = 3 gives 7x7, over the whole source
// as the region. The constant is passed by address, and each call gets its own buffer. The source
// pointer is taken from `src.data`, so passing the same plane as `src` and `dst` makes the call
// run in place.
IppStatus Box(const ref::Plane& src, ref::Plane& dst, int r, IppiBorderType border, float value = 0.0f) {
    const IppiSize roi{src.w, src.h}, mask{2 * r + 1, 2 * r + 1};
    std::vector<Ipp8u> buffer = BoxBuffer(roi, mask);
    return ippiFilterBoxBorder_32f_C1R(src.data.data(), src.step(), dst.ptr(), dst.step(), roi, mask, border,
                                       &value, buffer.data());
}

// Maps anything that is neither Const nor Mirror to Repl. Callers pass only the three kinds in
// kKinds.
ref::Border RefKind(IppiBorderType b) {
    return b == ippBorderConst ? ref::Border::Const : b == ippBorderMirror ? ref::Border::Mirror : ref::Border::Repl;
}

// `want` is packed at `got.w` values per row, while `got` may carry row padding, so it is indexed
// by y * w + x and read through `at()`. An expected NaN demands a NaN. Otherwise ASSERT_NEAR ends
// this helper at the first miss.
void ExpectNear(const ref::Plane& got, const std::vector<double>& want, double tol = kTol) {
    for (int y = 0; y < got.h; ++y)
        for (int x = 0; x < got.w; ++x) {
            const double w = want[std::size_t(y) * got.w + x];
            if (std::isnan(w)) {
                EXPECT_TRUE(std::isnan(got.at(x, y))) << "at " << x << "," << y;
            } else {
                ASSERT_NEAR(got.at(x, y), w, tol) << "at " << x << "," << y;
            }
        }
}

// Image width, height and window radius. For example, {5, 3, 4} gives a 9-wide window over a 5x3
// image.
struct BoxCase {
    int w, h, r;
};

// Images larger than the window, the window as wide as the image, and windows
// wider than the image in one or both directions (several reflections).
const BoxCase kCases[] = {{17, 13, 1}, {17, 13, 3}, {40, 9, 4}, {5, 5, 2}, {5, 3, 4},
                          {3, 7, 5},   {1, 6, 2},   {6, 1, 3}, {1, 1, 3}, {8, 8, 0}};
// The border kinds that every table-driven test runs through.
const IppiBorderType kKinds[] = {ippBorderConst, ippBorderRepl, ippBorderMirror};

TEST(IppBoxFilter, MeansMatchReferenceForEveryBorderKindAndSize) {
    for (IppiBorderType kind : kKinds)
        for (const BoxCase& c : kCases) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " w " << c.w << " h " << c.h << " r " << c.r);
            // The source rows carry 3 floats of padding (stride w + 3) and the destination rows
            // none, so source and destination steps differ in every case. The seed 7w + h gives
            // 132 for the 17x13 cases.
            ref::Plane src(c.w, c.h, 3), dst(c.w, c.h, 1);
            ref::FillRandom(src, 7u * c.w + c.h);
            ASSERT_EQ(Box(src, dst, c.r, kind, 0.625f), ippStsNoErr);
            ExpectNear(dst, ref::BoxMean(src, c.r, RefKind(kind), 0.625));
        }
}

TEST(IppBoxFilter, InPlaceEqualsSeparateDestination) {
    for (IppiBorderType kind : kKinds)
        for (const BoxCase& c : kCases) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " w " << c.w << " h " << c.h << " r " << c.r);
            // The random seed differs from the previous test's (3w + h), so these inputs differ
            // from the ones used there.
            ref::Plane src(c.w, c.h), apart(c.w, c.h);
            ref::FillRandom(src, 3u * c.w + c.h);
            ASSERT_EQ(Box(src, apart, c.r, kind, 0.25f), ippStsNoErr);
            // Runs after the separate call because it overwrites `src`. The two results must then
            // match bit for bit.
            ASSERT_EQ(Box(src, src, c.r, kind, 0.25f), ippStsNoErr);
            EXPECT_EQ(src.data, apart.data);
        }
}

TEST(IppBoxFilter, InMemoryBorderReadsTheSurroundingSamples) {
    const int w = 9, h = 7;
    for (int r : {1, 2, 4}) {
        // The plane is grown by r on every side, so each window of the w x h region lies wholly
        // inside it. For r = 2 it is 13x11.
        ref::Plane outer(w + 2 * r, h + 2 * r);
        ref::FillRandom(outer, 11u + r);
        // At the interior positions the reference windows never reach the plane's edge, so the
        // Repl choice has no effect there.
        const std::vector<double> whole = ref::BoxMean(outer, r, ref::Border::Repl);
        // Starts r rows and r columns in, so for r = 2 and a stride of 13 that is 28 floats in.
        // Its step is the outer plane's.
        float* region = outer.ptr() + r * outer.stride + r;
        const IppiSize roi{w, h}, mask{2 * r + 1, 2 * r + 1};
        std::vector<Ipp8u> buffer = BoxBuffer(roi, mask);
        ref::Plane dst(w, h);
        ASSERT_EQ(ippiFilterBoxBorder_32f_C1R(region, outer.step(), dst.ptr(), dst.step(), roi, mask, ippBorderInMem,
                                              nullptr, buffer.data()),
                  ippStsNoErr);
        // Copies the reference means at offset (r, r) into a packed w x h array that matches
        // `dst`.
        std::vector<double> want(std::size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) want[std::size_t(y) * w + x] = whole[std::size_t(y + r) * outer.w + x + r];
        ExpectNear(dst, want);
        // In place, the samples around the region are left alone and still read.
        ASSERT_EQ(ippiFilterBoxBorder_32f_C1R(region, outer.step(), region, outer.step(), roi, mask, ippBorderInMem,
                                              nullptr, buffer.data()),
                  ippStsNoErr);
        // The in-place result must equal the separate result bit for bit.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) ASSERT_EQ(outer.at(x + r, y + r), dst.at(x, y));
    }
}

// Uses a zero image with a constant border of 1 and a 3x3 window. At a corner, 5 of the 9 samples
// lie outside, giving 5/9. On an edge, 3 lie outside, giving 1/3. An interior window holds no
// border, giving exactly 0.
TEST(IppBoxFilter, ConstantBorderOnZerosGivesCornerAndEdgeFractions) {
    ref::Plane src(4, 4), dst(4, 4);
    ASSERT_EQ(Box(src, dst, 1, ippBorderConst, 1.0f), ippStsNoErr);
    EXPECT_FLOAT_EQ(dst.at(0, 0), 5.0f / 9.0f);
    EXPECT_FLOAT_EQ(dst.at(3, 3), 5.0f / 9.0f);
    EXPECT_FLOAT_EQ(dst.at(1, 0), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(dst.at(0, 2), 1.0f / 3.0f);
    EXPECT_EQ(dst.at(1, 1), 0.0f);
}

// A non-finite sample reaches exactly the windows that hold it, whatever the
// order in which the filter meets it.
TEST(IppBoxFilter, NonFiniteSamplesStayInsideTheirWindows) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Spot {
        int x, y;
        float v;
    };
    // The windows of (3, 2) and (8, 9) cover x 1..5 and 6..10, so no window holds both infinities.
    // (2, 2) and (3, 3) share windows, where inf + -inf gives NaN. Edge and corner spots are
    // reached more than once through the border.
    const std::vector<std::vector<Spot>> layouts = {
        {{5, 5, nan}}, {{0, 0, inf}}, {{3, 2, inf}, {8, 9, -inf}}, {{2, 2, inf}, {3, 3, -inf}}, {{11, 4, nan}, {0, 11, inf}}};
    for (const auto& spots : layouts)
        for (IppiBorderType kind : kKinds) {
            ref::Plane src(12, 12), dst(12, 12);
            ref::FillRandom(src, 5);
            for (const Spot& s : spots) src.at(s.x, s.y) = s.v;
            ASSERT_EQ(Box(src, dst, 2, kind), ippStsNoErr);
            const std::vector<double> want = ref::BoxMean(src, 2, RefKind(kind));
            // Finite means get the tolerance, NaN must stay NaN, and an infinite mean must match
            // exactly, sign included.
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 12; ++x) {
                    const double w = want[std::size_t(y) * 12 + x];
                    if (std::isfinite(w)) {
                        ASSERT_NEAR(dst.at(x, y), w, kTol) << x << "," << y;
                    } else if (std::isnan(w)) {
                        ASSERT_TRUE(std::isnan(dst.at(x, y))) << x << "," << y;
                    } else {
                        ASSERT_EQ(double(dst.at(x, y)), w) << x << "," << y;
                    }
                }
        }
}

// A sample so large that the samples beside it vanish in a sum with it must
// leave no trace in the windows after it: a running sum that lost the small
// samples while the spike was in the window would be off by them ever after
// (the means of ones below a spike of 1e20 came out as 1/3).
TEST(IppBoxFilter, HugeSamplesLeaveNoTraceInLaterWindows) {
    struct Spot {
        int x, y;
        float v;
    };
    const std::vector<std::vector<Spot>> layouts = {
        {{0, 0, 1e20f}}, {{3, 2, 1e20f}}, {{4, 4, -3e30f}, {13, 9, 7e25f}}, {{16, 0, 1e35f}, {0, 14, 1e12f}}};
    for (const auto& spots : layouts)
        for (IppiBorderType kind : kKinds) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " first spike " << spots[0].x << "," << spots[0].y);
            ref::Plane src(17, 15), dst(17, 15);
            // Ones inside and a border constant of 1 give spike-free windows of only ones in every
            // border kind.
            std::fill(src.data.begin(), src.data.end(), 1.0f);
            for (const Spot& s : spots) src.at(s.x, s.y) = s.v;
            ASSERT_EQ(Box(src, dst, 2, kind, 1.0f), ippStsNoErr);
            const std::vector<double> want = ref::BoxMean(src, 2, RefKind(kind), 1.0);
            for (int y = 0; y < 15; ++y)
                for (int x = 0; x < 17; ++x) {
                    // A window without a spike holds only ones: its mean is exactly 1.
                    const double w = want[std::size_t(y) * 17 + x];
                    // The reference adds 25 ones exactly in double, and 25 / 25 is exactly 1, so
                    // equality is demanded here.
                    if (w == 1.0) {
                        ASSERT_EQ(dst.at(x, y), 1.0f) << x << "," << y;
                    } else {
                        // For spike windows the mean is of the spike's size, so the tolerance is
                        // relative.
                        ASSERT_NEAR(dst.at(x, y), w, std::fabs(w) * 1e-6) << x << "," << y;
                    }
                }
        }
}

TEST(IppBoxFilter, RefusesBadRequestsWithoutWriting) {
    ref::Plane src(4, 4), dst(4, 4);
    // Any write by a refused call would replace one of these 7s.
    for (float& v : dst.data) v = 7.0f;
    const IppiSize roi{4, 4}, mask{3, 3};
    std::vector<Ipp8u> buffer = BoxBuffer(roi, mask);
    const float value = 0.0f;
    struct Case {
        const char* what;
        IppStatus status;
    };
    // The default step of 16 bytes is 4 floats, the row of these unpadded 4x4 planes.
    auto call = [&](const Ipp32f* s, Ipp32f* d, IppiSize r, IppiSize m, IppiBorderType b, const Ipp32f* v, Ipp8u* buf,
                    int step = 16) { return ippiFilterBoxBorder_32f_C1R(s, step, d, step, r, m, b, v, buf); };
    const Case cases[] = {
        {"null source", call(nullptr, dst.ptr(), roi, mask, ippBorderRepl, &value, buffer.data())},
        {"null destination", call(src.ptr(), nullptr, roi, mask, ippBorderRepl, &value, buffer.data())},
        {"null buffer", call(src.ptr(), dst.ptr(), roi, mask, ippBorderRepl, &value, nullptr)},
        {"null constant", call(src.ptr(), dst.ptr(), roi, mask, ippBorderConst, nullptr, buffer.data())},
        {"unknown border", call(src.ptr(), dst.ptr(), roi, mask, IppiBorderType(2), &value, buffer.data())},
        {"even mask", call(src.ptr(), dst.ptr(), roi, IppiSize{2, 3}, ippBorderRepl, &value, buffer.data())},
        {"negative mask", call(src.ptr(), dst.ptr(), roi, IppiSize{-1, -1}, ippBorderRepl, &value, buffer.data())},
        {"empty region", call(src.ptr(), dst.ptr(), IppiSize{0, 4}, mask, ippBorderRepl, &value, buffer.data())},
        {"zero step", call(src.ptr(), dst.ptr(), roi, mask, ippBorderRepl, &value, buffer.data(), 0)},
    };
    // IPP errors are negative statuses. Each case here must be an error, not a warning.
    for (const Case& c : cases) EXPECT_LT(c.status, 0) << c.what;
    for (float v : dst.data) ASSERT_EQ(v, 7.0f);

    // A sentinel: every refused size query below must leave it as 123, checked after the last one.
    int size = 123;
    EXPECT_LT(ippiFilterBoxBorderGetBufferSize(roi, IppiSize{4, 3}, ipp32f, 1, &size), 0);
    EXPECT_LT(ippiFilterBoxBorderGetBufferSize(roi, IppiSize{-3, -3}, ipp32f, 1, &size), 0);
    EXPECT_LT(ippiFilterBoxBorderGetBufferSize(IppiSize{4, 0}, mask, ipp32f, 1, &size), 0);
    // Only single-channel ipp32f requests are accepted by the sizing call in these checks.
    EXPECT_LT(ippiFilterBoxBorderGetBufferSize(roi, mask, ipp8u, 1, &size), 0);
    EXPECT_LT(ippiFilterBoxBorderGetBufferSize(roi, mask, ipp32f, 3, &size), 0);
    EXPECT_LT(ippiFilterBoxBorderGetBufferSize(IppiSize{1 << 20, 1 << 20}, IppiSize{4001, 4001}, ipp32f, 1, &size), 0);
    EXPECT_EQ(size, 123);
    // A null output pointer must give exactly ippStsNullPtrErr, not just any error.
    EXPECT_EQ(ippiFilterBoxBorderGetBufferSize(roi, mask, ipp32f, 1, nullptr), ippStsNullPtrErr);
}

}  // namespace
