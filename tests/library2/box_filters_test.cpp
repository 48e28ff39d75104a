// Box means of ZoImage against plain double-precision window means.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ZoImage.h"
#include "image_helpers.h"
#include "reference.h"

namespace {

using img::At;

// One float rounding of an exact window mean of values in [0, 1] (see the
// IPP layer's tests); a cascade of passes adds one such rounding per pass.
constexpr double kTol = 0x1p-23;

// Reads through img::At so that each plane's own row step is honoured.
ref::Plane ToRef(ZoImage const& image, int plane) {
    ref::Plane p(image.width, image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) p.at(x, y) = At(image, plane, x, y);
    return p;
}

// v must hold w * h values in row-major order, as the reference filter returns them.
img::Grid ToGrid(const std::vector<double>& v, int w, int h) {
    img::Grid g(w, h);
    g.v = v;
    return g;
}

// The box is 2r + 1 samples wide, so {4, 6, 5} is an 11 x 11 box over a 4 x 6 image, and r = 0
// should reproduce the source.
struct Size {
    int w, h, r;
};
// Boxes smaller than, as wide as and wider than the image.
const Size kSizes[] = {{16, 11, 2}, {7, 7, 3}, {4, 6, 5}, {3, 2, 6}, {9, 1, 1}, {10, 8, 0}};

TEST(BoxBlur, MeanWithReplicatedBordersIntoAnEmptyTarget) {
    for (const Size& s : kSizes) {
        ZoImage source(s.w, s.h, 3), target;
        img::FillRandom(source, s.w * 13u + s.h);
        // target starts empty, so Box_Blur must itself give it the source's plane count and size.
        target.Box_Blur(source, s.r);
        ASSERT_EQ(target.nPlanes, 3);
        ASSERT_EQ(target.width, s.w);
        ASSERT_EQ(target.height, s.h);
        for (int p = 0; p < 3; ++p)
            EXPECT_LE(img::MaxAbsDiff(target, p, img::BoxMean(img::PlaneOf(source, p), s.r)), kTol)
                << s.w << "x" << s.h << " r " << s.r;
    }
}

TEST(ApplyBoxFilter, EachBorderKindAgainstTheReference) {
    struct Kind {
        ZoImage::ZoBorderType kind;
        ref::Border border;
    };
    const Kind kinds[] = {{ZoImage::BorderConst, ref::Border::Const},
                          {ZoImage::BorderRepl, ref::Border::Repl},
                          {ZoImage::BorderMirror, ref::Border::Mirror}};
    for (const Kind& k : kinds)
        for (const Size& s : kSizes)
            for (bool divide : {false, true}) {
                ZoImage source(s.w, s.h, 2), target;
                img::FillRandom(source, s.w * 5u + s.h);
                // The same border value 0.375 goes to the filter and to the reference for every
                // border kind.
                target.ApplyBoxFilter(source, s.r, k.kind, 0.375f, divide);
                // (2r + 1)^2, e.g. 25 for r = 2; with divide set, the reference mean is divided
                // once more by it, as the constant-border test below shows with numbers.
                const double area = double(2 * s.r + 1) * (2 * s.r + 1);
                for (int p = 0; p < 2; ++p) {
                    std::vector<double> want = ref::BoxMean(ToRef(source, p), s.r, k.border, 0.375);
                    if (divide)
                        for (double& v : want) v /= area;
                    EXPECT_LE(img::MaxAbsDiff(target, p, ToGrid(want, s.w, s.h)), kTol)
                        << "kind " << k.kind << " " << s.w << "x" << s.h << " r " << s.r << " divide " << divide;
                }
            }
}

TEST(ApplyBoxFilter, InMemoryBorderReadsTheParentAroundAView) {
    const int r = 2;
    ZoImage parent(12, 9, 1), target;
    img::FillRandom(parent, 77);
    // The view starts r samples in from each edge, an 8 x 5 region at (2, 2), so its whole
    // radius-r border lies inside the parent.
    const ZoImage view = parent.ROI(r, r, 12 - 2 * r, 9 - 2 * r);
    target.ApplyBoxFilter(view, r, ZoImage::BorderInMem, 0.0f, false);
    const img::Grid whole = img::BoxMean(img::PlaneOf(parent, 0), r);
    // The window around view (x, y) is the parent window around (x + r, y + r), which never
    // reaches the parent's edge, so no replication takes part.
    for (int y = 0; y < view.height; ++y)
        for (int x = 0; x < view.width; ++x) ASSERT_NEAR(At(target, 0, x, y), whole(x + r, y + r), kTol);
}

TEST(ApplyBoxFilter, ConstantBorderOfOneAroundZeros) {
    ZoImage zeros(5, 4, 1), target, divided;
    img::Fill(zeros, [](int, int, int) { return 0.0f; });
    target.ApplyBoxFilter(zeros, 1, ZoImage::BorderConst, 1.0f, false);
    // A 3 x 3 window at a corner covers 5 border samples of 1 and 4 zeros, giving 5/9; at the edge
    // sample (2, 0), 3 of 9 give 1/3; at (2, 2) the window lies wholly inside, giving 0.
    EXPECT_FLOAT_EQ(At(target, 0, 0, 0), 5.0f / 9.0f);
    EXPECT_FLOAT_EQ(At(target, 0, 4, 3), 5.0f / 9.0f);
    EXPECT_FLOAT_EQ(At(target, 0, 2, 0), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(At(target, 0, 0, 1), 1.0f / 3.0f);
    EXPECT_EQ(At(target, 0, 2, 2), 0.0f);
    divided.ApplyBoxFilter(zeros, 1, ZoImage::BorderConst, 1.0f, true);
    // divide set divides the 5/9 mean once more by 9, giving 5/81.
    EXPECT_FLOAT_EQ(At(divided, 0, 0, 0), 5.0f / 81.0f);
}

// The cascade's widths for a table of (sigma, passes), worked by hand from the
// construction: a lower odd width, the next odd width, m passes of the lower.
TEST(GaussianBoxBlur, CascadeWidthsFollowTheConstruction) {
    struct Case {
        float sigma;
        int passes;
        std::vector<int> radii;  // in pass order
    };
    const Case cases[] = {
        {2.0f, 3, {1, 1, 2}},     // wl = 3 (from 4), M = 1.5, m = 2: masks 3, 3, 5
        {1.0f, 3, {0, 0, 1}},     // wl = 1, M = 1.5, m = 2: masks 1, 1, 3
        {2.35f, 3, {2, 2, 2}},    // wl = 3, m = 0: three masks of 5
        {0.0f, 3, {0, 0, 0}},     // wl = 1, m = n: the source itself
        {1.0f, 1, {1}},           // wl = 3, M = 0.75, m = 1: one mask of 3
        {3.0f, 5, {1, 2, 2, 2, 2}},  // A = 108, wl = 3 (from 4), M = 0.75, m = 1: masks 3, 5, 5, 5, 5
    };
    for (const Case& c : cases) {
        ZoImage source(14, 10, 2), target;
        img::FillRandom(source, 99);
        target.Gaussian_Box_Blur(source, c.sigma, c.passes);
        for (int p = 0; p < 2; ++p) {
            img::Grid want = img::PlaneOf(source, p);
            for (int r : c.radii) want = img::BoxMean(want, r);
            EXPECT_LE(img::MaxAbsDiff(target, p, want), kTol * double(c.passes))
                << "sigma " << c.sigma << " passes " << c.passes;
        }
    }
    // Sigma 0 gives only radius-0 passes, so the output must equal the source exactly, not just
    // within tolerance.
    ZoImage source(6, 5, 1), target;
    img::FillRandom(source, 3);
    target.Gaussian_Box_Blur(source, 0.0f, 3);
    EXPECT_TRUE(img::SameSamples(target, source));
}

TEST(BoxFilters, InPlaceEqualsSeparateTarget) {
    ZoImage source(13, 9, 3);
    img::FillRandom(source, 5);
    // filter(self, self) must match a separate target bit for bit, so a filter may never read a
    // sample it has already overwritten.
    auto check = [&](const char* what, auto filter) {
        ZoImage apart, self(13, 9, 3);
        // self is sized first, then takes source's samples.
        self = source;
        filter(apart, source);
        filter(self, self);
        EXPECT_TRUE(img::SameSamples(apart, self)) << what;
    };
    check("Box_Blur", [](ZoImage& t, ZoImage const& s) { t.Box_Blur(s, 3); });
    check("mirror", [](ZoImage& t, ZoImage const& s) { t.ApplyBoxFilter(s, 4, ZoImage::BorderMirror, 0, true); });
    check("const", [](ZoImage& t, ZoImage const& s) { t.ApplyBoxFilter(s, 2, ZoImage::BorderConst, 2, false); });
    check("cascade", [](ZoImage& t, ZoImage const& s) { t.Gaussian_Box_Blur(s, 2.0f, 3); });
}

// Requests with no box: a negative radius, an unknown border kind, no passes,
// a sigma that gives no width. The target is not written, and an empty target
// stays empty.
TEST(BoxFilters, RequestsWithoutABoxLeaveTheTargetAlone) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        void (*call)(ZoImage&, ZoImage const&);
    };
    const Case cases[] = {
        {"negative radius", [](ZoImage& t, ZoImage const& s) { t.Box_Blur(s, -1); }},
        {"huge radius", [](ZoImage& t, ZoImage const& s) { t.Box_Blur(s, 0x7fffffff); }},
        {"negative radius, border", [](ZoImage& t, ZoImage const& s) { t.ApplyBoxFilter(s, -3, ZoImage::BorderRepl, 0, true); }},
        {"border 0", [](ZoImage& t, ZoImage const& s) { t.ApplyBoxFilter(s, 1, ZoImage::ZoBorderType(0), 0, false); }},
        {"border 5", [](ZoImage& t, ZoImage const& s) { t.ApplyBoxFilter(s, 1, ZoImage::ZoBorderType(5), 0, true); }},
        {"no passes", [](ZoImage& t, ZoImage const& s) { t.Gaussian_Box_Blur(s, 2.0f, 0); }},
        {"negative passes", [](ZoImage& t, ZoImage const& s) { t.Gaussian_Box_Blur(s, 2.0f, -2); }},
        {"NaN sigma", [](ZoImage& t, ZoImage const& s) { t.Gaussian_Box_Blur(s, nan, 3); }},
        {"infinite sigma", [](ZoImage& t, ZoImage const& s) { t.Gaussian_Box_Blur(s, inf, 3); }},
        {"huge sigma", [](ZoImage& t, ZoImage const& s) { t.Gaussian_Box_Blur(s, 1e30f, 3); }},
    };
    for (const Case& c : cases) {
        // target holds 42 everywhere, so any write shows; empty checks that a refused call leaves
        // it with no planes.
        ZoImage source(6, 4, 2), target(6, 4, 2), empty;
        img::FillRandom(source, 1);
        img::Fill(target, [](int, int, int) { return 42.0f; });
        c.call(target, source);
        for (int p = 0; p < 2; ++p)
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 6; ++x) ASSERT_EQ(At(target, p, x, y), 42.0f) << c.what;
        c.call(empty, source);
        EXPECT_EQ(empty.nPlanes, 0) << c.what;
    }
}

}  // namespace
