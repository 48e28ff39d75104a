/*
 * Checks the typed wrappers declared in IppWrappers.h: the allocators, the IppiConvert overloads
 * between 8-bit, 16-bit and float planes, and the pixel-to-plane copies IppiCopyC3P3 and
 * IppiCopyP3C3. Each test builds its buffers by hand, calls a wrapper, compares the result with
 * hand-worked values, and releases whatever it allocated. The tests share no state, so they can
 * run in any order.
 */
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "IppWrappers.h"

namespace {

// All nine blocks of width 501 stay live until the end, so the steps are compared across blocks
// that exist at the same time. The lower bounds are the row bytes: 501 samples times 1, 2 and 4
// bytes gives 501, 1002 and 2004.
TEST(SampleWrappers, AllocatorsGiveEqualStepsForEqualWidths) {
    int s8[3], s16[3], s32[3];
    void* blocks[9];
    for (int i = 0; i < 3; ++i) {
        blocks[i] = IppiMalloc8(501, 10, &s8[i]);
        blocks[3 + i] = IppiMalloc16(501, 10, &s16[i]);
        blocks[6 + i] = IppiMalloc32(501, 10, &s32[i]);
    }
    for (void* b : blocks) EXPECT_NE(b, nullptr);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(s8[i], s8[0]);
        EXPECT_EQ(s16[i], s16[0]);
        EXPECT_EQ(s32[i], s32[0]);
    }
    EXPECT_GE(s8[0], 501);
    EXPECT_GE(s16[0], 1002);
    EXPECT_GE(s32[0], 2004);
    for (void* b : blocks) ippFree(b);
}

TEST(SampleWrappers, FloatToEightBitTruncatesThenSaturates) {
    const float in[] = {254.9f, 300.0f, -1.5f, 7.999f};
    const unsigned char expected[] = {254, 255, 0, 7};
    unsigned char out[4] = {};
    // Steps are in bytes: 16 for four floats and 4 for four bytes. Under ippRndZero, 254.9
    // truncates to 254 and 7.999 to 7, while 300 saturates to 255 and -1.5 to 0.
    ASSERT_EQ(IppiConvert(in, 16, out, 4, IppiSize{4, 1}, ippRndZero), ippStsNoErr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], expected[i]) << in[i];

    unsigned short out16[3] = {};
    const float in16[] = {65535.7f, 32768.0f, -3.0f};
    // Steps 12 and 6 are three floats and three 16-bit samples. 65535.7 truncates to 65535 instead
    // of wrapping, and -3 saturates to 0.
    ASSERT_EQ(IppiConvert(in16, 12, out16, 6, IppiSize{3, 1}, ippRndZero), ippStsNoErr);
    EXPECT_EQ(out16[0], 65535);
    EXPECT_EQ(out16[1], 32768);
    EXPECT_EQ(out16[2], 0);
}

// memcmp is needed because -0.0 compares equal to 0.0 and NaN is unequal to itself, so only a byte
// comparison shows that the bits pass through unchanged.
TEST(SampleWrappers, FloatToFloatCopiesBitsWhateverTheMode) {
    float in[4] = {-0.0f, std::numeric_limits<float>::quiet_NaN(), 1.5f, -2.7f};
    for (IppRoundMode mode : {ippRndZero, ippRndNear, ippRndFinancial}) {
        // The output is prefilled with 9, so any sample the wrapper fails to write shows up as a
        // difference.
        float out[4] = {9, 9, 9, 9};
        ASSERT_EQ(IppiConvert(in, 16, out, 16, IppiSize{4, 1}, mode), ippStsNoErr);
        EXPECT_EQ(std::memcmp(in, out, sizeof in), 0);
    }
    float plain[4];
    // Called without a rounding mode, the float-to-float overload must still copy the bits
    // exactly.
    ASSERT_EQ(IppiConvert(in, 16, plain, 16, IppiSize{4, 1}), ippStsNoErr);
    EXPECT_EQ(std::memcmp(in, plain, sizeof in), 0);
}

// Every 8-bit and 16-bit value fits in a float's 24-bit significand, so 255 and 65535 must come
// out exact. Steps 3 and 6 are the source rows in bytes, and 12 is the float row.
TEST(SampleWrappers, IntegersWidenToFloatExactly) {
    const unsigned char b[3] = {0, 128, 255};
    const unsigned short w[3] = {0, 32768, 65535};
    float fb[3], fw[3];
    ASSERT_EQ(IppiConvert(b, 3, fb, 12, IppiSize{3, 1}), ippStsNoErr);
    ASSERT_EQ(IppiConvert(w, 6, fw, 12, IppiSize{3, 1}), ippStsNoErr);
    EXPECT_EQ(fb[1], 128.0f);
    EXPECT_EQ(fb[2], 255.0f);
    EXPECT_EQ(fw[2], 65535.0f);
}

// Two pixels of two rows, interleaved: channel k goes to plane k and back.
template <class T>
void RoundTrip() {
    T pixels[2][6] = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
    T planes[3][2][2] = {};
    T* dst[3] = {&planes[0][0][0], &planes[1][0][0], &planes[2][0][0]};
    // A pixel row is six samples, so its step is sizeof pixels[0]. A plane row holds two samples,
    // hence 2 * sizeof(T).
    ASSERT_EQ(IppiCopyC3P3(&pixels[0][0], (int)sizeof pixels[0], dst, 2 * (int)sizeof(T), IppiSize{2, 2}), ippStsNoErr);
    // planes[0][1][1] is channel 0 of pixel 1 in row 1, which is pixels[1][3] = 10. Likewise
    // planes[1][0][1] is pixels[0][4] = 5, and planes[2][1][0] is pixels[1][2] = 9.
    EXPECT_EQ(planes[0][1][1], (T)10);
    EXPECT_EQ(planes[1][0][1], (T)5);
    EXPECT_EQ(planes[2][1][0], (T)9);
    // back starts zeroed, so memcmp catches any sample the join fails to write.
    T back[2][6] = {};
    const T* src[3] = {dst[0], dst[1], dst[2]};
    ASSERT_EQ(IppiCopyP3C3(src, 2 * (int)sizeof(T), &back[0][0], (int)sizeof back[0], IppiSize{2, 2}), ippStsNoErr);
    EXPECT_EQ(std::memcmp(back, pixels, sizeof pixels), 0);
}

TEST(SampleWrappers, InterleavingRoundTripsForEveryType) {
    RoundTrip<unsigned char>();
    RoundTrip<unsigned short>();
    RoundTrip<float>();
}

}  // namespace
