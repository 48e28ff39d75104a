// The Gaussian border blur, the high-pass filter and the unsharp mask against
// plain double-precision formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ZoImage.h"
#include "image_helpers.h"

namespace {

using img::At;

// Float taps and float sums of at most a few dozen products of values in
// [0, 1]: a few units of 2^-24.
constexpr double kBlurTol = 5e-7;

TEST(GaussBlur, ImpulseResponseHasTheKernelSizeOfTheExtent) {
    struct Case {
        float sigma;
        int extent, radius;  // radius = ceil(extent * sigma)
    };
    const Case cases[] = {{1.0f, 5, 5}, {1.5f, 3, 5}, {0.25f, 5, 2}, {2.0f, 2, 4}};
    for (const Case& c : cases) {
        const int n = 2 * c.radius + 9, mid = n / 2;
        ZoImage impulse(n, n, 2), target;
        img::Fill(impulse, [&](int p, int x, int y) { return x == mid && y == mid ? (p == 0 ? 1.0f : 0.5f) : 0.0f; });
        target.Gauss_Blur(impulse, c.sigma, c.extent);
        ASSERT_EQ(target.nPlanes, 2);
        for (int p = 0; p < 2; ++p) {
            const img::Grid want = img::GaussBlur(img::PlaneOf(impulse, p), c.sigma, c.radius);
            EXPECT_LE(img::MaxAbsDiff(target, p, want), kBlurTol) << "sigma " << c.sigma << " extent " << c.extent;
            // Nothing reaches beyond the kernel's radius.
            EXPECT_EQ(At(target, p, mid + c.radius + 1, mid), 0.0f);
            EXPECT_GT(At(target, p, mid + c.radius, mid), 0.0f);
        }
    }
}

TEST(GaussBlur, ReplicatedBordersAndInPlaceUse) {
    ZoImage source(9, 6, 3), apart, self(9, 6, 3);
    img::FillRandom(source, 21);
    apart.Gauss_Blur(source, 1.2f, 3);
    for (int p = 0; p < 3; ++p)
        EXPECT_LE(img::MaxAbsDiff(apart, p, img::GaussBlur(img::PlaneOf(source, p), 1.2, 4)), kBlurTol);
    self = source;
    self.Gauss_Blur(self, 1.2f, 3);
    EXPECT_TRUE(img::SameSamples(apart, self));
}

// A failing setup is thrown as the IppStatus value itself, before any plane is
// written; a sigma that gives no kernel is refused the same way.
TEST(GaussBlur, ThrowsTheFailingStatusByValue) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        float sigma;
        int extent;
    };
    const Case cases[] = {{"zero sigma", 0.0f, 3},       {"negative sigma", -1.0f, 3}, {"NaN sigma", nan, 3},
                          {"infinite sigma", inf, 3},    {"zero extent", 1.0f, 0},     {"negative extent", 2.0f, -4},
                          {"huge kernel", 1e12f, 5}};
    for (const Case& c : cases) {
        ZoImage source(5, 5, 1), target(5, 5, 1);
        img::FillRandom(source, 2);
        img::Fill(target, [](int, int, int) { return 3.0f; });
        bool thrown = false;
        try {
            target.Gauss_Blur(source, c.sigma, c.extent);
        } catch (IppStatus status) {
            thrown = true;
            EXPECT_LT(status, 0) << c.what;
        }
        EXPECT_TRUE(thrown) << c.what;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) ASSERT_EQ(At(target, 0, x, y), 3.0f) << c.what;
    }
}

TEST(HighPassFilter, ConstantGivesMidGreyAndRampMatchesTheFormula) {
    ZoImage flat(8, 5, 2), target;
    img::Fill(flat, [](int p, int, int) { return p == 0 ? 0.3f : 0.9f; });
    target.HighPassFilter(flat, 2.0f);
    for (int p = 0; p < 2; ++p)
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 8; ++x) ASSERT_NEAR(At(target, p, x, y), 0.5, 1e-6);

    // A ramp keeps its slope through a symmetric blur away from the borders,
    // so only the replicated edges depart from 0.5 there.
    ZoImage ramp(20, 6, 1), pass;
    img::Fill(ramp, [](int, int x, int) { return 0.04f * float(x); });
    pass.HighPassFilter(ramp, 1.0f);
    const img::Grid source = img::PlaneOf(ramp, 0), blur = img::GaussBlur(source, 1.0, 3);
    img::Grid want(20, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 20; ++x) want(x, y) = 0.5 + (source(x, y) - blur(x, y)) / 2;
    EXPECT_LE(img::MaxAbsDiff(pass, 0, want), 1e-6);
    EXPECT_NEAR(At(pass, 0, 10, 3), 0.5, 1e-6);
    EXPECT_LT(At(pass, 0, 0, 3), 0.5f);
    EXPECT_GT(At(pass, 0, 19, 3), 0.5f);
}

TEST(HighPassFilter, InPlaceEqualsSeparateTarget) {
    ZoImage source(11, 7, 3), apart, self(11, 7, 3);
    img::FillRandom(source, 8);
    apart.HighPassFilter(source, 1.5f);
    self = source;
    self.HighPassFilter(self, 1.5f);
    EXPECT_TRUE(img::SameSamples(apart, self));
}

// clamp(s + a (P - N), 0, 1) M + (1 - M) s with P = clamp(s - blur), N =
// clamp(blur - s), M the blurred mask of P against the threshold, combined
// over the planes.
void UsmReference(ZoImage const& source, float amount, float sigma, float threshold, std::vector<img::Grid>& out) {
    const int r = int(std::ceil(5.0f * sigma));
    const int planes = source.nPlanes, w = source.width, h = source.height;
    std::vector<img::Grid> pos, neg;
    img::Grid mask(w, h, 1.0);
    for (int p = 0; p < planes; ++p) {
        const img::Grid s = img::PlaneOf(source, p), b = img::GaussBlur(s, sigma, r);
        img::Grid P(w, h), N(w, h);
        for (std::size_t i = 0; i < s.v.size(); ++i) {
            P.v[i] = std::fmin(1.0, std::fmax(0.0, s.v[i] - b.v[i]));
            N.v[i] = std::fmin(1.0, std::fmax(0.0, b.v[i] - s.v[i]));
            mask.v[i] *= P.v[i] < threshold ? 0.0 : P.v[i] > threshold ? 1.0 : P.v[i];
        }
        pos.push_back(P);
        neg.push_back(N);
    }
    const img::Grid M = img::GaussBlur(mask, sigma, r);
    out.clear();
    for (int p = 0; p < planes; ++p) {
        const img::Grid s = img::PlaneOf(source, p);
        img::Grid o(w, h);
        for (std::size_t i = 0; i < s.v.size(); ++i) {
            const double sharp = std::fmin(1.0, std::fmax(0.0, s.v[i] + amount / 100.0 * (pos[p].v[i] - neg[p].v[i])));
            o.v[i] = sharp * M.v[i] + (1.0 - M.v[i]) * s.v[i];
        }
        out.push_back(o);
    }
}

TEST(UsmPS, MatchesTheFormulaForThresholdsBelowWithinAndAbove) {
    struct Case {
        float amount, sigma, threshold;
        int planes;
    };
    const Case cases[] = {{150.0f, 1.0f, -0.1f, 1}, {80.0f, 0.8f, 0.05f, 3}, {200.0f, 1.0f, 0.02f, 1}};
    for (const Case& c : cases) {
        ZoImage source(16, 12, c.planes), target;
        img::FillRandom(source, 31);
        target.UsmPS(source, c.amount, c.sigma, c.threshold);
        std::vector<img::Grid> want;
        UsmReference(source, c.amount, c.sigma, c.threshold, want);
        // Two float blurs, clamps and a dozen float steps: the error stays well
        // within 1e-5; a sample whose difference sits at the threshold within
        // that error could flip its mask bit, which random data makes unlikely.
        for (int p = 0; p < c.planes; ++p)
            EXPECT_LE(img::MaxAbsDiff(target, p, want[p]), 1e-5) << c.amount << " " << c.threshold << " plane " << p;
    }
}

TEST(UsmPS, ThresholdAboveOneReturnsTheSource) {
    ZoImage source(10, 8, 3), target;
    img::FillRandom(source, 4);
    target.UsmPS(source, 300.0f, 1.0f, 1.5f);
    EXPECT_TRUE(img::SameSamples(target, source));
}

TEST(UsmPS, ConstantAndZeroAmountLeaveTheSource) {
    ZoImage flat(7, 7, 1), target;
    img::Fill(flat, [](int, int, int) { return 0.4f; });
    target.UsmPS(flat, 120.0f, 1.0f, -1.0f);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) ASSERT_NEAR(At(target, 0, x, y), 0.4, 1e-6);

    ZoImage source(9, 9, 1), zero;
    img::FillRandom(source, 6);
    zero.UsmPS(source, 0.0f, 1.0f, -1.0f);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) ASSERT_NEAR(At(zero, 0, x, y), At(source, 0, x, y), 1e-6);
}

TEST(UsmPS, InPlaceEqualsSeparateTarget) {
    for (int planes : {1, 3}) {
        ZoImage source(12, 10, planes), apart, self(12, 10, planes);
        img::FillRandom(source, 17);
        apart.UsmPS(source, 150.0f, 1.0f, 0.03f);
        self = source;
        self.UsmPS(self, 150.0f, 1.0f, 0.03f);
        EXPECT_TRUE(img::SameSamples(apart, self)) << planes;
    }
}

TEST(UsmPS, AFailingBlurLeavesTheTargetUnwritten) {
    ZoImage source(6, 6, 1), target(6, 6, 1);
    img::FillRandom(source, 1);
    img::Fill(target, [](int, int, int) { return 5.0f; });
    EXPECT_THROW(target.UsmPS(source, 100.0f, 0.0f, 0.1f), IppStatus);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) ASSERT_EQ(At(target, 0, x, y), 5.0f);
}

}  // namespace
