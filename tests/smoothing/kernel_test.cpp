// Kernel taps, and who releases them.
#include <Kernel.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::vector<float> Taps(const Kernel& k) { return std::vector<float>(k.pTaps, k.pTaps + k.size); }

TEST(AtrousKernel, ThreeTapsSpreadByTheRadius) {
    struct Case {
        int radius;
        std::vector<float> taps;
    } cases[] = {
        {0, {0.25f}},  // all three writes land on tap 0; the last one stays
        {1, {0.25f, 0.5f, 0.25f}},
        {2, {0.25f, 0, 0.5f, 0, 0.25f}},
    };
    for (const Case& c : cases) {
        Kernel k(Kernel::ATROUS, c.radius, 0);
        EXPECT_EQ(k.radius, c.radius);
        EXPECT_EQ(k.size, 2 * c.radius + 1);
        EXPECT_EQ(k.sigma, 0);
        EXPECT_TRUE(k.ownsTaps);
        EXPECT_EQ(Taps(k), c.taps) << "radius " << c.radius;
    }
    Kernel wide(Kernel::ATROUS, 16, 0);
    std::vector<float> want(33, 0.0f);
    want[0] = want[32] = 0.25f;
    want[16] = 0.5f;
    EXPECT_EQ(Taps(wide), want);
}

// Against exp(-k^2 / (2 sigma^2)) normalised in double. The kernel works in
// float: the exponent's argument and expf cost at most |arg| + 1 ulps
// (|arg| <= 6.125 here), and the running float sum of n = 2r + 1 taps is off
// by at most (n - 1) ulps relative, which scales every tap alike. So
// (n + 8) * 2^-24 relative bounds the difference; a real fault (a wrong
// variance, a missing normalisation) moves taps by percent.
TEST(GaussianKernel, SampledGaussianNormalisedToOne) {
    struct Case {
        int radius, sigma;
    } cases[] = {{4, 1}, {14, 4}, {56, 16}, {224, 64}, {448, 128}};
    for (const Case& c : cases) {
        Kernel k(Kernel::GAUSSIAN, c.radius, c.sigma);
        ASSERT_EQ(k.size, 2 * c.radius + 1);
        EXPECT_EQ(k.sigma, c.sigma);
        std::vector<double> want(k.size);
        double sum = 0;
        for (int i = 0; i < k.size; ++i) {
            const double d = i - c.radius;
            want[i] = std::exp(-d * d / (2.0 * c.sigma * c.sigma));
            sum += want[i];
        }
        const double relative = (k.size + 8) * std::ldexp(1.0, -24);
        double total = 0;
        for (int i = 0; i < k.size; ++i) {
            EXPECT_NEAR(k.pTaps[i], want[i] / sum, relative * want[i] / sum) << c.sigma << " tap " << i;
            EXPECT_EQ(k.pTaps[i], k.pTaps[k.size - 1 - i]) << "symmetric";
            total += k.pTaps[i];
        }
        EXPECT_NEAR(total, 1.0, relative);
        EXPECT_GT(k.pTaps[c.radius], k.pTaps[c.radius - 1]);
    }
}

TEST(GaussianKernel, EveryNonZeroTypeBuildsTheGaussian) {
    Kernel one(Kernel::GAUSSIAN, 4, 1);
    Kernel two(static_cast<Kernel::KERNEL_TYPE>(2), 4, 1);
    EXPECT_EQ(Taps(one), Taps(two));
}

// A kernel around caller taps neither copies nor releases them; the sanitizer
// build turns a release by the kernel into a double free below.
TEST(WrappedKernel, LeavesTheCallersTapsAlone) {
    float* taps = new float[5]{1, 2, 3, 2, 1};
    {
        Kernel k(taps, 2);
        EXPECT_EQ(k.size, 5);
        EXPECT_EQ(k.sigma, 0);
        EXPECT_FALSE(k.ownsTaps);
        EXPECT_EQ(k.pTaps, taps);
    }
    EXPECT_EQ(taps[2], 3);
    delete[] taps;
}

}  // namespace
