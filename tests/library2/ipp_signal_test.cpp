#include <gtest/gtest.h>

#include <cmath>

#include "ipp.h"

TEST(IppSignal, DivCRevDividesTheConstantBySamples) {
    float p[] = {2.0f, -4.0f, 0.5f, 3.0f, 0.0f};
    EXPECT_GT(ippsDivCRev_32f_I(1.0f, p, 5), 0);  // zero sample: warning, IEEE result
    EXPECT_EQ(p[0], 0.5f);
    EXPECT_EQ(p[1], -0.25f);
    EXPECT_EQ(p[2], 2.0f);
    EXPECT_EQ(p[3], 1.0f / 3.0f);  // one correctly rounded division, not a reciprocal product
    EXPECT_TRUE(std::isinf(p[4]));

    float q[] = {3.0f, 7.0f};
    EXPECT_EQ(ippsDivCRev_32f_I(2.0f, q, 1), ippStsNoErr);  // only the run is touched
    EXPECT_EQ(q[0], 2.0f / 3.0f);
    EXPECT_EQ(q[1], 7.0f);
    EXPECT_LT(ippsDivCRev_32f_I(2.0f, q, 0), 0);
    EXPECT_LT(ippsDivCRev_32f_I(2.0f, nullptr, 2), 0);
}
