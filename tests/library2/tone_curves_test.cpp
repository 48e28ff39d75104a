// Tone curves against plain double-precision formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ToneCurveBounds.h"
#include "ZoImage.h"
#include "image_helpers.h"

namespace {

using img::At;

double Logistic(double u) { return 1.0 / (1.0 + std::exp(-u)); }

// The curve as a plain double formula: the rescaled logistic, clamped.
double SigmoidRef(double x, double g, double m) {
    const double eps = 1e-6;
    const double lo = Logistic(-g * m) - eps, hi = Logistic(g * (1.0 - m)) + eps;
    return std::fmin(1.0, std::fmax(0.0, (Logistic(g * (x - m)) - lo) / (hi - lo)));
}

double ContrastRef(double x, double a) {
    const double lo = Logistic(-a / 2), hi = Logistic(a / 2);
    return (Logistic(a * (x - 0.5)) - lo) / (hi - lo);
}

double InverseContrastRef(double y, double a) {
    const double lo = Logistic(-a / 2), hi = Logistic(a / 2);
    const double t = lo + y * (hi - lo);
    return 0.5 + std::log(t / (1.0 - t)) / a;
}

// About ten single-precision steps, each within a few units of 2^-24 of
// values below 1, divided by a span close to 1.
constexpr double kCurveTol = 2e-6;

ZoImage Ramp(int w, int h, int planes, float lo, float hi) {
    ZoImage image(w, h, planes);
    const int n = w * h - 1;
    img::Fill(image, [&](int p, int x, int y) {
        return lo + (hi - lo) * float((y * w + x + p * 7) % (n + 1)) / float(n);
    });
    return image;
}

TEST(ToneCurveBounds, BothBuildsAgreeOnOrdinaryArguments) {
    EXPECT_EQ(tone_curve::kEndOffset, 1e-6f);
    for (float p : {-5.0f, -1.0f, 0.0f, 0.75f, 5.0f, 30.0f}) {
        const double want = 1.0 / (1.0 + std::exp(double(p)));
        // Double: rounded once, so within one unit in the last place. Single:
        // expf, a sum and a quotient, each within a unit or so.
        EXPECT_NEAR(tone_curve::LogisticBoundDouble(p, 0.0f), want, want * 0x1p-23) << p;
        EXPECT_NEAR(tone_curve::LogisticBoundSingle(p, 0.0f), want, want * 0x1p-21) << p;
        const double moved = want - 1e-6;
        EXPECT_NEAR(tone_curve::LogisticBoundDouble(p, -tone_curve::kEndOffset), moved, std::fabs(moved) * 0x1p-23 + 1e-15) << p;
        EXPECT_NEAR(tone_curve::LogisticBoundSingle(p, -tone_curve::kEndOffset), moved, want * 0x1p-21 + 1e-12) << p;
    }
    EXPECT_EQ(tone_curve::LogisticBoundDouble(0.0f, 0.0f), 0.5f);
    EXPECT_EQ(tone_curve::LogisticBoundSingle(0.0f, 0.0f), 0.5f);
}

// e^(a/2) leaves the float range at a/2 = 88.72: from strength 177.45 on the
// Windows bound is exactly 0, while the Mac OS bound stays a tiny positive
// (subnormal) value until e^(a/2) leaves the range of 1 / float, at a = 207.94.
TEST(ToneCurveBounds, LargeStrengthsUnderflowEarlierInSinglePrecision) {
    struct Case {
        float strength;
        bool singleZero, doubleZero;
    };
    const Case cases[] = {{170.0f, false, false}, {180.0f, true, false}, {205.0f, true, false}, {210.0f, true, true}};
    for (const Case& c : cases) {
        const float p = (-c.strength) * (-0.5f);
        EXPECT_EQ(tone_curve::LogisticBoundSingle(p, 0.0f) == 0.0f, c.singleZero) << c.strength;
        EXPECT_EQ(tone_curve::LogisticBoundDouble(p, 0.0f) == 0.0f, c.doubleZero) << c.strength;
        EXPECT_GE(tone_curve::LogisticBoundDouble(p, 0.0f), 0.0f);
    }
}

TEST(SigmoidalCurve, MatchesTheRescaledLogistic) {
    struct Case {
        float g, m;
    };
    const Case cases[] = {{10.0f, 0.5f}, {4.0f, 0.3f}, {25.0f, 0.7f}, {-6.0f, 0.5f}, {1.0f, 0.0f}};
    for (const Case& c : cases) {
        ZoImage source = Ramp(13, 7, 2, -0.25f, 1.25f), target;
        target.SigmoidalCurve(source, c.g, c.m);
        ASSERT_EQ(target.nPlanes, 2);
        ASSERT_EQ(target.width, 13);
        ASSERT_EQ(target.height, 7);
        for (int p = 0; p < 2; ++p)
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 13; ++x)
                    ASSERT_NEAR(At(target, p, x, y), SigmoidRef(At(source, p, x, y), c.g, c.m), kCurveTol)
                        << "g " << c.g << " m " << c.m << " x " << At(source, p, x, y);
        source.SigmoidalCurve(c.g, c.m);
        EXPECT_TRUE(img::SameSamples(source, target));
    }
}

TEST(SigmoidalCurve, EndsLandJustInsideAndFarInputsClamp) {
    ZoImage image(5, 1, 1);
    const float in[5] = {-3.0f, 0.0f, 0.5f, 1.0f, 4.0f};
    for (int x = 0; x < 5; ++x) At(image, 0, x, 0) = in[x];
    image.SigmoidalCurve(10.0f, 0.5f);
    // epsilon / d with d = s(1) - s(0) + 2 epsilon = 0.98662
    EXPECT_EQ(At(image, 0, 0, 0), 0.0f);
    EXPECT_NEAR(At(image, 0, 1, 0), 1.0136e-6, 2e-7);
    EXPECT_GT(At(image, 0, 1, 0), 0.0f);
    EXPECT_NEAR(At(image, 0, 2, 0), 0.5, 1e-6);
    EXPECT_NEAR(At(image, 0, 3, 0), 1.0 - 1.0136e-6, 2e-7);
    EXPECT_LT(At(image, 0, 3, 0), 1.0f);
    EXPECT_EQ(At(image, 0, 4, 0), 1.0f);

    ZoImage flat = Ramp(6, 3, 1, 0.0f, 1.0f);
    flat.SigmoidalCurve(0.0f, 0.5f);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_NEAR(At(flat, 0, x, y), 0.5, 1e-6);
}

// The reciprocal step touches the view's own samples only: a view narrower
// than its parent, or starting right of its column 0, leaves every other
// sample of the parent as it was.
TEST(SigmoidalCurve, ViewsChangeOnlyTheirOwnSamples) {
    struct Case {
        int x, y, w, h;
    };
    const Case cases[] = {{2, 1, 3, 2}, {0, 0, 4, 5}, {5, 3, 3, 3}, {0, 2, 8, 1}};
    for (const Case& c : cases) {
        ZoImage parent(8, 6, 2);
        img::Fill(parent, [](int p, int x, int y) { return 0.1f * float(p) + 0.01f * float(x + 8 * y); });
        ZoImage before(8, 6, 2);
        before = parent;
        {
            ZoImage view = parent.ROI(c.x, c.y, c.w, c.h);
            view.SigmoidalCurve(10.0f, 0.5f);
        }
        for (int p = 0; p < 2; ++p)
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 8; ++x) {
                    const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
                    const double want = inside ? SigmoidRef(At(before, p, x, y), 10.0, 0.5) : At(before, p, x, y);
                    ASSERT_NEAR(At(parent, p, x, y), want, inside ? kCurveTol : 0.0) << p << " " << x << "," << y;
                }
    }
}

// Each plane is walked with its own row step, not the first plane's.
TEST(SigmoidalCurve, PlanesWithDifferentStepsEachUseTheirOwn) {
    std::vector<float> packed(2 * 4 * 3, 0.25f), wide(10 * 3, 0.75f);
    ZoImage image(packed.data(), IppiSize{4, 3}, 2);
    image.pPlanes[1] = wide.data();
    image.pSteps[1] = 10 * 4;
    image.SigmoidalCurve(10.0f, 0.5f);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x) {
            if (x < 4) {
                ASSERT_NEAR(At(image, 0, x, y), SigmoidRef(0.25, 10, 0.5), kCurveTol);
                ASSERT_NEAR(At(image, 1, x, y), SigmoidRef(0.75, 10, 0.5), kCurveTol);
            } else {
                ASSERT_EQ(wide[y * 10 + x], 0.75f) << x << "," << y;
            }
        }
    for (int i = 4 * 3; i < 2 * 4 * 3; ++i) ASSERT_EQ(packed[i], 0.25f);  // plane 1 lives elsewhere now
}

TEST(SigmoidalContrast, WeakStrengthsCopyTheSource) {
    for (float c : {0.5f, -0.5f, 0.0f, 0.3f, -0.0f}) {
        ZoImage source = Ramp(5, 4, 3, -0.5f, 1.5f), target;
        target.Sigmoidal_Contrast(source, c);
        EXPECT_TRUE(img::SameSamples(target, source)) << c;
        ZoImage copy(5, 4, 3);
        copy = source;
        source.Sigmoidal_Contrast(c);
        EXPECT_TRUE(img::SameSamples(copy, source)) << c;
    }
}

TEST(SigmoidalContrast, StrongStrengthSteepensTheMiddleWithoutClamping) {
    ZoImage image(6, 1, 1), target;
    const float in[6] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, -0.2f};
    for (int x = 0; x < 6; ++x) At(image, 0, x, 0) = in[x];
    target.Sigmoidal_Contrast(image, 10.0f);
    for (int x = 0; x < 6; ++x) EXPECT_NEAR(At(target, 0, x, 0), ContrastRef(in[x], 10.0), kCurveTol) << in[x];
    EXPECT_NEAR(At(target, 0, 0, 0), 0.0, 1e-6);
    EXPECT_NEAR(At(target, 0, 1, 0), 0.0701, 1e-4);
    EXPECT_NEAR(At(target, 0, 2, 0), 0.5, 1e-6);
    EXPECT_NEAR(At(target, 0, 3, 0), 0.9299, 1e-4);
    EXPECT_NEAR(At(target, 0, 4, 0), 1.0, 1e-6);
    EXPECT_LT(At(target, 0, 5, 0), 0.0f);
    image.Sigmoidal_Contrast(10.0f);
    EXPECT_TRUE(img::SameSamples(image, target));
}

TEST(SigmoidalContrast, NegativeStrengthIsTheExactInverse) {
    ZoImage image(3, 1, 1), flattened;
    const float in[3] = {0.25f, 0.5f, 0.75f};
    for (int x = 0; x < 3; ++x) At(image, 0, x, 0) = in[x];
    flattened.Sigmoidal_Contrast(image, -10.0f);
    EXPECT_NEAR(At(flattened, 0, 0, 0), 0.3919, 1e-4);
    EXPECT_NEAR(At(flattened, 0, 1, 0), 0.5, 1e-6);
    EXPECT_NEAR(At(flattened, 0, 2, 0), 0.6081, 1e-4);

    // Round trip over [0, 1]. The inverse's slope is at most
    // d / (a lo (1 - lo)) = 15 at the ends, so float errors of about 1e-7 in the
    // forward result come back at most some 1.5e-6 away.
    for (float a : {2.0f, 10.0f}) {
        ZoImage source = Ramp(11, 9, 2, 0.0f, 1.0f), forward, back;
        forward.Sigmoidal_Contrast(source, a);
        back.Sigmoidal_Contrast(forward, -a);
        for (int p = 0; p < 2; ++p)
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 11; ++x) {
                    ASSERT_NEAR(At(back, p, x, y), At(source, p, x, y), 4e-6) << a;
                    ASSERT_NEAR(At(back, p, x, y), InverseContrastRef(At(forward, p, x, y), a), 4e-6);
                }
        ZoImage inPlace(11, 9, 2);
        inPlace = forward;
        inPlace.Sigmoidal_Contrast(-a);
        EXPECT_TRUE(img::SameSamples(inPlace, back));
    }
}

TEST(SigmoidalContrast, EmptyTargetTakesTheSourceShapeInEveryBranch) {
    for (float c : {0.25f, 3.0f, -3.0f}) {
        ZoImage source = Ramp(7, 2, 3, 0.0f, 1.0f), target;
        target.Sigmoidal_Contrast(source, c);
        EXPECT_EQ(target.nPlanes, 3) << c;
        EXPECT_EQ(target.width, 7) << c;
        EXPECT_EQ(target.height, 2) << c;
    }
}

// Where the builds differ: at strength 190 the Windows bound lo is 0, so the
// inverse curve takes the logarithm of 0 at x = 0; the Mac OS bound keeps it
// finite and close to 0.
TEST(SigmoidalContrast, InverseAtLargeStrengthFollowsTheBuildsBound) {
    ZoImage image(2, 1, 1), target;
    At(image, 0, 0, 0) = 0.0f;
    At(image, 0, 1, 0) = 0.5f;
    target.Sigmoidal_Contrast(image, -190.0f);
    EXPECT_NEAR(At(target, 0, 1, 0), 0.5, 1e-6);
#if defined(_WIN32)
    EXPECT_EQ(At(target, 0, 0, 0), -std::numeric_limits<float>::infinity());
#else
    EXPECT_TRUE(std::isfinite(At(target, 0, 0, 0)));
    EXPECT_NEAR(At(target, 0, 0, 0), 0.0, 0.01);
#endif
}

}  // namespace
