/*
 * Checks the replicated-border copy and the transpose of single-channel float planes against their
 * plain definitions. Each test fills a source TestPlane with numbered samples, so a misplaced
 * sample shows by its value. It writes into a destination prefilled with a sentinel, then checks
 * every sample of the region and that the columns between the width and the stride still hold the
 * sentinel. The refusal tests expect a negative status and a destination left untouched. The
 * transpose test repeats for each processor path and resets the path limit afterwards.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include <ipp_cpu.h>
#include <ipp_geometry.h>

#include "Planes.h"

namespace {

// Each sample holds 100 * y + x, so the sample at (3, 2) holds 203, and its value names its
// position for widths under 100.
TestPlane<float> NumberedPlane(int w, int h, int guard = 2) {
    TestPlane<float> p(w, h, guard, -1.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.at(x, y) = (float)(100 * y + x);
    return p;
}

// A sw x sh source placed at column left and row top of a dw x dh destination; the right and
// bottom borders take what is left, e.g. {3, 2, 10, 4, 0, 5} leaves 10 - 5 - 3 = 2 columns on the
// right and 2 rows below.
struct BorderCase {
    int sw, sh, dw, dh, top, left;
};

// Small cases, borders wider than the source among them (a radius-16 filter
// around a 5-pixel image), asymmetric borders, a one-sample source.
const BorderCase kBorderCases[] = {
    {4, 4, 8, 8, 2, 2}, {5, 3, 37, 35, 16, 16}, {3, 2, 10, 4, 0, 5},
    {6, 5, 6, 9, 4, 0}, {1, 1, 5, 4, 2, 1},     {17, 3, 40, 7, 1, 20},
};

// The sample a replicated border holds, written from its definition: the
// nearest source sample.
float Expected(const TestPlane<float>& src, const BorderCase& c, int x, int y) {
    // Clamping both coordinates gives the nearest source sample: for {4, 4, 8, 8, 2, 2},
    // destination (0, 7) maps to source (0, 3), which holds 300.
    return src.at(std::clamp(x - c.left, 0, c.sw - 1), std::clamp(y - c.top, 0, c.sh - 1));
}

TEST(ReplicateBorder, EverySampleRepeatsTheNearestSourceSample) {
    for (const auto& c : kBorderCases) {
        SCOPED_TRACE(::testing::Message() << c.sw << "x" << c.sh << " into " << c.dw << "x" << c.dh << " at "
                                          << c.left << "," << c.top);
        const TestPlane<float> src = NumberedPlane(c.sw, c.sh);
        // The -9 sentinel lets the check after the copy catch any write past the destination
        // width.
        TestPlane<float> dst(c.dw, c.dh, 3, -9.0f);
        ASSERT_EQ(ippiCopyReplicateBorder_32f_C1R(src.ptr(), src.step(), src.size(), dst.ptr(), dst.step(), dst.size(),
                                                  c.top, c.left),
                  ippStsNoErr);
        for (int y = 0; y < c.dh; ++y) {
            for (int x = 0; x < c.dw; ++x) ASSERT_EQ(dst.at(x, y), Expected(src, c, x, y)) << x << "," << y;
            for (int x = c.dw; x < dst.stride; ++x) ASSERT_EQ(dst.at(x, y), -9.0f);
        }

        // In place: the source already sits inside the destination.
        TestPlane<float> frame(c.dw, c.dh, 3, -9.0f);
        // The frame is first set to -7, so any border sample the in-place call skips shows as -7
        // rather than the expected source value.
        for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < c.dw; ++x) frame.at(x, y) = -7.0f;
        for (int y = 0; y < c.sh; ++y)
            for (int x = 0; x < c.sw; ++x) frame.at(c.left + x, c.top + y) = src.at(x, y);
        // The in-place form gets the address of the source's first sample inside the frame, the
        // source size and the frame's full size.
        ASSERT_EQ(ippiCopyReplicateBorder_32f_C1IR(&frame.at(c.left, c.top), frame.step(), src.size(), frame.size(),
                                                   c.top, c.left),
                  ippStsNoErr);
        for (int y = 0; y < c.dh; ++y) {
            for (int x = 0; x < c.dw; ++x) ASSERT_EQ(frame.at(x, y), Expected(src, c, x, y)) << x << "," << y;
            for (int x = c.dw; x < frame.stride; ++x) ASSERT_EQ(frame.at(x, y), -9.0f);
        }
    }
}

TEST(ReplicateBorder, RefusesDestinationsTooSmallAndNegativeBorders) {
    const TestPlane<float> src = NumberedPlane(4, 4);
    TestPlane<float> dst(8, 8, 0, -9.0f);
    // One broken precondition per call: 4 + 4 columns into a 7-wide destination, 5 + 4 rows into
    // 8, a negative top border, a zero-width source, a null source, a left border at the int
    // maximum, where left + width does not fit in an int, and a null in-place pointer.
    const IppStatus statuses[] = {
        ippiCopyReplicateBorder_32f_C1R(src.ptr(), src.step(), src.size(), dst.ptr(), dst.step(), {7, 8}, 2, 4),
        ippiCopyReplicateBorder_32f_C1R(src.ptr(), src.step(), src.size(), dst.ptr(), dst.step(), {8, 8}, 5, 0),
        ippiCopyReplicateBorder_32f_C1R(src.ptr(), src.step(), src.size(), dst.ptr(), dst.step(), {8, 8}, -1, 0),
        ippiCopyReplicateBorder_32f_C1R(src.ptr(), src.step(), {0, 4}, dst.ptr(), dst.step(), {8, 8}, 1, 1),
        ippiCopyReplicateBorder_32f_C1R(nullptr, src.step(), src.size(), dst.ptr(), dst.step(), {8, 8}, 1, 1),
        ippiCopyReplicateBorder_32f_C1IR(&dst.at(2, 2), dst.step(), src.size(), {8, 8}, 2, 0x7fffffff),
        ippiCopyReplicateBorder_32f_C1IR(nullptr, dst.step(), src.size(), {8, 8}, 2, 2),
    };
    for (IppStatus st : statuses) EXPECT_LT(st, 0);
    // dst has no guard columns, so its data is exactly the 8 x 8 samples, and every refused call,
    // the in-place ones pointing into dst included, must leave all of them at -9.
    for (float v : dst.data) EXPECT_EQ(v, -9.0f);
}

TEST(Transpose, SampleXYGoesToYXForAnyShape) {
    // Shapes around the 4 x 4 and 8 x 8 register blocks and the 64- and
    // 128-column strips, on every path this processor runs.
    const IppiSize shapes[] = {{1, 1},   {3, 2},  {4, 4},   {8, 8},   {9, 15},   {37, 70},
                               {64, 64}, {33, 5}, {5, 33},  {100, 1}, {130, 17}, {131, 24}};
    for (int path = 0; path <= ippTestWidestPath(); ++path) {
        ippTestLimitPaths(path);
        for (IppiSize s : shapes) {
            SCOPED_TRACE(::testing::Message() << s.width << "x" << s.height << " on path " << path);
            const TestPlane<float> src = NumberedPlane(s.width, s.height, 3);
            TestPlane<float> dst(s.height, s.width, 5, -9.0f);
            ASSERT_EQ(ippiTranspose_32f_C1R(src.ptr(), src.step(), dst.ptr(), dst.step(), s), ippStsNoErr);
            for (int y = 0; y < s.width; ++y) {
                // Destination (x, y) must hold source (y, x): for the 3 x 2 shape, dst is 2 wide
                // and 3 high, and dst(1, 2) equals src(2, 1) = 102.
                for (int x = 0; x < s.height; ++x) ASSERT_EQ(dst.at(x, y), src.at(y, x)) << x << "," << y;
                for (int x = s.height; x < dst.stride; ++x) ASSERT_EQ(dst.at(x, y), -9.0f);
            }
        }
    }
    // -1 lifts the path limit again, so later tests are not held to the last path tried.
    ippTestLimitPaths(-1);
}

TEST(Transpose, RefusesBadArguments) {
    TestPlane<float> p(4, 4, 0, 3.0f);
    // A null source, a zero destination step and a negative height.
    EXPECT_LT(ippiTranspose_32f_C1R(nullptr, p.step(), p.ptr(), p.step(), {4, 4}), 0);
    EXPECT_LT(ippiTranspose_32f_C1R(p.ptr(), p.step(), p.ptr(), 0, {4, 4}), 0);
    EXPECT_LT(ippiTranspose_32f_C1R(p.ptr(), p.step(), p.ptr(), p.step(), {4, -1}), 0);
}

}  // namespace
