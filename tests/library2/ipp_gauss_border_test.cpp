// The Gaussian border filter of our IPP layer against a plain double-precision
// separable Gaussian with replicated borders.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ipp.h"
#include "reference.h"

namespace {

// Taps are rounded to float and each pass sums at most 2r + 1 float products
// of inputs in [0, 1]: the error stays within a few units of 2^-24 per tap.
constexpr double kTol = 4e-7;

struct GaussSetup {
    std::vector<Ipp8u> spec, buffer;
    IppStatus status = ippStsNoErr;
    GaussSetup(IppiSize roi, Ipp32u kernelSize, float sigma, IppiBorderType border = ippBorderRepl) {
        int specSize = 0, bufferSize = 0;
        status = ippiFilterGaussianGetBufferSize(roi, kernelSize, ipp32f, 1, &specSize, &bufferSize);
        if (status != ippStsNoErr) return;
        spec.resize(specSize + 64);
        buffer.resize(bufferSize);
        status = ippiFilterGaussianInit(roi, kernelSize, sigma, border, ipp32f, 1, Spec(), buffer.data());
    }
    // The filter spec must sit where IPP's allocator would put it: suitably aligned.
    IppFilterGaussianSpec* Spec() {
        auto p = reinterpret_cast<std::uintptr_t>(spec.data());
        return reinterpret_cast<IppFilterGaussianSpec*>((p + 63) & ~std::uintptr_t(63));
    }
    IppStatus Run(const ref::Plane& src, ref::Plane& dst, float value = 0.0f) {
        return ippiFilterGaussianBorder_32f_C1R(src.data.data(), src.step(), dst.ptr(), dst.step(),
                                                IppiSize{src.w, src.h}, value, Spec(), buffer.data());
    }
};

TEST(IppGaussBorder, ImpulseResponseIsTheSampledNormalisedGaussian) {
    const int n = 31, c = 15;
    for (float sigma : {0.5f, 1.0f, 2.5f})
        for (int r : {1, 3, 7}) {
            ref::Plane src(n, n), dst(n, n);
            src.at(c, c) = 1.0f;
            GaussSetup g({n, n}, 2 * r + 1, sigma);
            ASSERT_EQ(g.status, ippStsNoErr);
            ASSERT_EQ(g.Run(src, dst), ippStsNoErr);
            const std::vector<double> t = ref::GaussTaps(sigma, r);
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    const int i = x - c, j = y - c;
                    const double want = (std::abs(i) <= r && std::abs(j) <= r) ? t[i + r] * t[j + r] : 0.0;
                    ASSERT_NEAR(dst.at(x, y), want, kTol) << "sigma " << sigma << " r " << r << " at " << x << "," << y;
                }
        }
}

struct BlurCase {
    int w, h, kernelSize;
    float sigma;
};

TEST(IppGaussBorder, ReplicatedBordersAndInPlaceUse) {
    // Kernels narrower than, as wide as and wider than the image.
    const BlurCase cases[] = {{20, 14, 5, 1.0f}, {9, 9, 9, 2.0f}, {5, 3, 11, 1.5f}, {1, 4, 7, 1.0f}, {6, 1, 3, 0.7f}};
    for (const BlurCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " kernel " << c.kernelSize);
        ref::Plane src(c.w, c.h, 2), dst(c.w, c.h);
        ref::FillRandom(src, c.w * 31u + c.h);
        GaussSetup g({c.w, c.h}, c.kernelSize, c.sigma);
        ASSERT_EQ(g.status, ippStsNoErr);
        ASSERT_EQ(g.Run(src, dst), ippStsNoErr);
        const std::vector<double> want = ref::GaussBlur(src, c.sigma, (c.kernelSize - 1) / 2);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) ASSERT_NEAR(dst.at(x, y), want[std::size_t(y) * c.w + x], kTol);
        ASSERT_EQ(g.Run(src, src), ippStsNoErr);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) ASSERT_EQ(src.at(x, y), dst.at(x, y));
    }
}

TEST(IppGaussBorder, ConstantAndMirrorBorders) {
    // A constant image with a border of the same constant stays that constant
    // (up to the float taps' sum); a zero border pulls the corner down to the
    // share of the taps inside the image: (t0 + t1)^2 for a 3-tap kernel.
    ref::Plane src(4, 4), dst(4, 4);
    for (float& v : src.data) v = 1.0f;
    GaussSetup constant({4, 4}, 3, 1.0f, ippBorderConst);
    ASSERT_EQ(constant.status, ippStsNoErr);
    ASSERT_EQ(constant.Run(src, dst, 1.0f), ippStsNoErr);
    for (float v : dst.data) ASSERT_NEAR(v, 1.0, kTol);
    ASSERT_EQ(constant.Run(src, dst, 0.0f), ippStsNoErr);
    const std::vector<double> t = ref::GaussTaps(1.0, 1);
    EXPECT_NEAR(dst.at(0, 0), (t[1] + t[2]) * (t[1] + t[2]), kTol);
    EXPECT_NEAR(dst.at(1, 1), 1.0, kTol);

    // Mirror: a ramp 0, 1, 2, 3 along x reflects to 1 | 0 1 2 3 | 2.
    ref::Plane ramp(4, 1), out(4, 1);
    for (int x = 0; x < 4; ++x) ramp.at(x, 0) = float(x);
    GaussSetup mirror({4, 1}, 3, 1.0f, ippBorderMirror);
    ASSERT_EQ(mirror.status, ippStsNoErr);
    ASSERT_EQ(mirror.Run(ramp, out), ippStsNoErr);
    EXPECT_NEAR(out.at(0, 0), 2 * t[0] * 1.0, 4 * kTol);
    EXPECT_NEAR(out.at(3, 0), 3.0 - 2 * t[0], 4 * kTol);
}

TEST(IppGaussBorder, RefusesBadSetups) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        IppiSize roi;
        Ipp32u kernelSize;
        float sigma;
        IppiBorderType border;
    };
    const Case cases[] = {
        {"kernel 1", {8, 8}, 1, 1.0f, ippBorderRepl},
        {"even kernel", {8, 8}, 4, 1.0f, ippBorderRepl},
        {"negative kernel", {8, 8}, Ipp32u(-3), 1.0f, ippBorderRepl},
        {"empty region", {0, 8}, 3, 1.0f, ippBorderRepl},
        {"zero sigma", {8, 8}, 3, 0.0f, ippBorderRepl},
        {"negative sigma", {8, 8}, 3, -1.0f, ippBorderRepl},
        {"NaN sigma", {8, 8}, 3, nan, ippBorderRepl},
        {"infinite sigma", {8, 8}, 3, inf, ippBorderRepl},
        {"in-memory border", {8, 8}, 3, 1.0f, ippBorderInMem},
    };
    for (const Case& c : cases) EXPECT_LT(GaussSetup(c.roi, c.kernelSize, c.sigma, c.border).status, 0) << c.what;

    int specSize = 0, bufferSize = 0;
    EXPECT_LT(ippiFilterGaussianGetBufferSize({8, 8}, 3, ipp16u, 1, &specSize, &bufferSize), 0);
    EXPECT_LT(ippiFilterGaussianGetBufferSize({8, 8}, 3, ipp32f, 3, &specSize, &bufferSize), 0);
    EXPECT_EQ(ippiFilterGaussianGetBufferSize({8, 8}, 3, ipp32f, 1, nullptr, &bufferSize), ippStsNullPtrErr);

    // A region larger than the filter specification's, and null planes, write nothing.
    GaussSetup g({4, 4}, 3, 1.0f);
    ASSERT_EQ(g.status, ippStsNoErr);
    ref::Plane big(5, 4), dst(5, 4);
    for (float& v : dst.data) v = 9.0f;
    EXPECT_LT(g.Run(big, dst), 0);
    EXPECT_LT(ippiFilterGaussianBorder_32f_C1R(nullptr, 16, dst.ptr(), 16, {4, 4}, 0, g.Spec(), g.buffer.data()), 0);
    EXPECT_LT(ippiFilterGaussianBorder_32f_C1R(big.ptr(), 16, dst.ptr(), 16, {4, 4}, 0, nullptr, g.buffer.data()), 0);
    for (float v : dst.data) ASSERT_EQ(v, 9.0f);
}

}  // namespace
