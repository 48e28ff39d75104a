// The order-3 recursive filter: transposed direct form in double, a delay
// line that carries over between calls, and taps normalised by a0.
#include <ipp_iir.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

struct StateDeleter {
    void operator()(IppsIIRState64f_32f* s) const { ippsIIRFree64f_32f(s); }
};
using State = std::unique_ptr<IppsIIRState64f_32f, StateDeleter>;

State MakeState(const double (&taps)[8], const double* delay = nullptr) {
    IppsIIRState64f_32f* raw = nullptr;
    EXPECT_EQ(ippsIIRInitAlloc64f_32f(&raw, taps, 3, delay), ippStsNoErr);
    return State(raw);
}

// Zero input from a given delay line, worked by hand:
// y1 = d1 = 1; d1 = 0.5 + 2 = 2.5, d2 = 0.25 + 3 = 3.25, d3 = 0.125;
// y2 = 2.5;    d1 = 1.25 + 3.25 = 4.5, d2 = 0.625 + 0.125 = 0.75;
// y3 = 4.5;    d1 = 2.25 + 0.75 = 3.0;  y4 = 3.0.
TEST(Iir, DelayLineDrivesTheOutput) {
    const double taps[8] = {1, 0, 0, 0, 1, -0.5, -0.25, -0.125};
    const double delay[3] = {1, 2, 3};
    State state = MakeState(taps, delay);
    float x[4] = {0, 0, 0, 0};
    ASSERT_EQ(ippsIIR64f_32f_I(x, 4, state.get()), ippStsNoErr);
    EXPECT_EQ(x[0], 1.0f);
    EXPECT_EQ(x[1], 2.5f);
    EXPECT_EQ(x[2], 4.5f);
    EXPECT_EQ(x[3], 3.0f);

    // The same through SetDlyLine on a state that began with zeros.
    State fresh = MakeState(taps);
    ASSERT_EQ(ippsIIRSetDlyLine64f_32f(fresh.get(), delay), ippStsNoErr);
    float y[4] = {0, 0, 0, 0};
    ippsIIR64f_32f_I(y, 4, fresh.get());
    EXPECT_EQ(std::vector<float>(y, y + 4), std::vector<float>(x, x + 4));
}

// An independent direct-form reference in double: y[n] = (sum b_k x[n-k] -
// sum_{k>=1} a_k y[n-k]) / a0, from rest. The two forms agree to double
// rounding; both results are then rounded to float, so they may differ by one
// float ulp where the double lies near a rounding boundary.
TEST(Iir, MatchesDirectFormAndNormalisesByA0) {
    const double taps[8] = {0.6, 0.3, -0.2, 0.1, 2.0, -1.1, 0.5, -0.1};
    State state = MakeState(taps);
    const int n = 200;
    std::vector<float> x(n);
    for (int i = 0; i < n; ++i) x[i] = static_cast<float>((i * 37) % 11) - 5.0f;
    std::vector<double> want(n);
    for (int i = 0; i < n; ++i) {
        double acc = 0;
        for (int k = 0; k <= 3; ++k)
            if (i - k >= 0) acc += taps[k] * x[i - k];
        for (int k = 1; k <= 3; ++k)
            if (i - k >= 0) acc -= taps[4 + k] * want[i - k];
        want[i] = acc / taps[4];
    }
    // Two calls: the delay line must carry over between them.
    std::vector<float> got = x;
    ippsIIR64f_32f_I(got.data(), 77, state.get());
    ippsIIR64f_32f_I(got.data() + 77, n - 77, state.get());
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-6 * (1 + std::abs(want[i]))) << i;
}

TEST(Iir, RefusalsLeaveNoState) {
    const double taps[8] = {1, 0, 0, 0, 0, 0, 0, 0};  // a0 = 0
    IppsIIRState64f_32f* raw = reinterpret_cast<IppsIIRState64f_32f*>(&raw);
    EXPECT_LT(ippsIIRInitAlloc64f_32f(&raw, taps, 3, nullptr), 0);
    EXPECT_EQ(raw, nullptr);
    EXPECT_LT(ippsIIRInitAlloc64f_32f(&raw, nullptr, 3, nullptr), 0);
    EXPECT_LT(ippsIIR64f_32f_I(nullptr, 3, nullptr), 0);
    EXPECT_LT(ippsIIRFree64f_32f(nullptr), 0);
}

TEST(Flip, ReversesInPlace) {
    struct Case {
        std::vector<float> in, out;
    } cases[] = {{{1}, {1}}, {{1, 2}, {2, 1}}, {{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}}};
    for (Case& c : cases) {
        ASSERT_EQ(ippsFlip_32f_I(c.in.data(), static_cast<int>(c.in.size())), ippStsNoErr);
        EXPECT_EQ(c.in, c.out);
    }
    float one = 1;
    EXPECT_LT(ippsFlip_32f_I(nullptr, 3), 0);
    EXPECT_LT(ippsFlip_32f_I(&one, 0), 0);
}

}  // namespace
