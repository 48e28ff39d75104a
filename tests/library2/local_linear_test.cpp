// The local linear filter against a naive double-precision guided filter.
#include <gtest/gtest.h>

#include <cmath>

#include "ZoImage.h"
#include "image_helpers.h"

namespace {

using img::At;

// He, Sun and Tang's guided filter with the plane as its own guide, every
// box mean with replicated borders, all in double.
img::Grid GuidedSelf(const img::Grid& I, int r, double eps) {
    img::Grid sq(I.w, I.h);
    for (std::size_t i = 0; i < I.v.size(); ++i) sq.v[i] = I.v[i] * I.v[i];
    const img::Grid m = img::BoxMean(I, r), m2 = img::BoxMean(sq, r);
    img::Grid a(I.w, I.h), b(I.w, I.h);
    for (std::size_t i = 0; i < I.v.size(); ++i) {
        const double var = m2.v[i] - m.v[i] * m.v[i];
        a.v[i] = var / (var + eps);
        b.v[i] = (1.0 - a.v[i]) * m.v[i];
    }
    const img::Grid ma = img::BoxMean(a, r), mb = img::BoxMean(b, r);
    img::Grid out(I.w, I.h);
    for (std::size_t i = 0; i < I.v.size(); ++i) out.v[i] = ma.v[i] * I.v[i] + mb.v[i];
    return out;
}

// The float variance mean(I^2) - m^2 cancels: its error is a few units of
// 2^-24 of mean(I^2) <= 1, about 1e-7; with eps >= 0.01 that moves a by at
// most 1e-5 and the result by 1e-5 times |I - m| <= 1, plus the roundings of
// the box means.
constexpr double kTol = 2e-5;

TEST(LocalLinearFilter, MatchesTheGuidedFilter) {
    struct Case {
        int w, h, r;
        float eps;
    };
    const Case cases[] = {{16, 12, 2, 0.01f}, {9, 7, 1, 0.1f}, {5, 4, 3, 0.02f}, {20, 3, 4, 1.0f}};
    for (const Case& c : cases) {
        ZoImage source(c.w, c.h, 3), target;
        img::FillRandom(source, c.w * 3u + c.r);
        target.ApplyLocalLinearFilter(source, c.r, c.eps);
        ASSERT_EQ(target.nPlanes, 3);
        for (int p = 0; p < 3; ++p)
            EXPECT_LE(img::MaxAbsDiff(target, p, GuidedSelf(img::PlaneOf(source, p), c.r, c.eps)), kTol)
                << c.w << "x" << c.h << " r " << c.r << " eps " << c.eps << " plane " << p;
    }
}

TEST(LocalLinearFilter, RadiusZeroAndConstantsComeBackUnchanged) {
    ZoImage source(8, 6, 2), target;
    img::FillRandom(source, 12);
    target.ApplyLocalLinearFilter(source, 0, 0.05f);
    EXPECT_TRUE(img::SameSamples(target, source));

    ZoImage flat(7, 5, 1), smoothed;
    img::Fill(flat, [](int, int, int) { return 0.3f; });
    smoothed.ApplyLocalLinearFilter(flat, 2, 0.01f);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) ASSERT_NEAR(At(smoothed, 0, x, y), 0.3, 1e-6);
}

// With eps = 0 a flat window has variance 0 / 0: NaN reaches exactly the
// results whose windows of a and b reach that pixel.
TEST(LocalLinearFilter, ZeroEpsSpreadsNaNFromFlatWindowsOnly) {
    const int w = 14, h = 5, r = 1;
    ZoImage source(w, h, 1), target;
    img::FillRandom(source, 9);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 3; ++x) At(source, 0, x, y) = 0.5f;  // columns 0 to 2 flat
    target.ApplyLocalLinearFilter(source, r, 0.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Flat windows centre on columns 0 and 1; their a reaches columns up to 2.
            if (x <= 2)
                EXPECT_TRUE(std::isnan(At(target, 0, x, y))) << x << "," << y;
            else
                EXPECT_TRUE(std::isfinite(At(target, 0, x, y))) << x << "," << y;
        }
}

TEST(LocalLinearFilter, InPlaceEqualsSeparateAndPlanesStayApart) {
    ZoImage source(12, 9, 3), apart, self(12, 9, 3);
    img::FillRandom(source, 44);
    apart.ApplyLocalLinearFilter(source, 2, 0.02f);
    self = source;
    self.ApplyLocalLinearFilter(self, 2, 0.02f);
    EXPECT_TRUE(img::SameSamples(apart, self));

    // Changing plane 1 leaves the results of planes 0 and 2 as they were.
    ZoImage changed(12, 9, 3), again;
    changed = source;
    img::Fill(changed, [&](int p, int x, int y) { return p == 1 ? 1.0f - At(source, 1, x, y) : At(source, p, x, y); });
    again.ApplyLocalLinearFilter(changed, 2, 0.02f);
    for (int p : {0, 2})
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 12; ++x) ASSERT_EQ(At(again, p, x, y), At(apart, p, x, y));
}

TEST(LocalLinearFilter, NegativeRadiusLeavesTheTargetAlone) {
    ZoImage source(5, 5, 1), target(5, 5, 1), empty;
    img::FillRandom(source, 2);
    img::Fill(target, [](int, int, int) { return 8.0f; });
    target.ApplyLocalLinearFilter(source, -1, 0.1f);
    empty.ApplyLocalLinearFilter(source, -2, 0.1f);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) ASSERT_EQ(At(target, 0, x, y), 8.0f);
    EXPECT_EQ(empty.nPlanes, 0);
}

}  // namespace
