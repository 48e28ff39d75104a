// Look-up tables and the blend and overlay expressions of ZoImage.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#include "ZoImage.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The step in pSteps is in bytes, so the row offset is added to a char pointer before indexing x
// floats; a plane with padded rows would be misread if the offset were taken in floats.
float& At(ZoImage& image, int plane, int x, int y) {
    return reinterpret_cast<float*>(reinterpret_cast<char*>(image.pPlanes[plane]) +
                                    static_cast<std::ptrdiff_t>(y) * image.pSteps[plane])[x];
}

// A one-row image with the given values in every plane, plane p offset by p/8
// so that a mixed-up plane shows.
ZoImage Row(std::vector<float> const& values, int planes, float planeOffset = 0.125f) {
    // The image is values.size() wide and one row high; with values {0.5} and 3 planes the samples
    // are 0.5, 0.625 and 0.75, so a result read from the wrong plane differs by a multiple of
    // 0.125.
    ZoImage image(static_cast<int>(values.size()), 1, planes);
    for (int p = 0; p < planes; ++p)
        for (size_t x = 0; x < values.size(); ++x)
            At(image, p, int(x), 0) = values[x] + planeOffset * static_cast<float>(p);
    return image;
}

// Comparing bit patterns makes two NaNs with the same bits equal, which EXPECT_EQ never does, and
// tells +0 from -0.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The ASSERT only returns from this helper; width and height are taken from a alone, so b must be
// at least as large.
void ExpectSameSamples(ZoImage& a, ZoImage& b) {
    ASSERT_EQ(a.nPlanes, b.nPlanes);
    for (int p = 0; p < a.nPlanes; ++p)
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                EXPECT_TRUE(SameBits(At(a, p, x, y), At(b, p, x, y)))
                    << "plane " << p << " x " << x << ": " << At(a, p, x, y) << " vs "
                    << At(b, p, x, y);
}

// ---------------------------------------------------------------------------
// Apply_Lut: table indexed by the sample times (length - 0.001)

struct TableCase {
    float sample;
    int entry;
};

// With table[i] = i the result is the chosen index itself; 0.25 x 255.999 = 63.99975 must give 63
// and 1.0 x 255.999 gives 255, so the scaled sample is truncated, not rounded.
TEST(ApplyLutTable, IndexesByTheScaledSample) {
    std::vector<float> table(256);
    for (int i = 0; i < 256; ++i) table[i] = static_cast<float>(i);
    const TableCase cases[] = {
        {0.0f, 0}, {0.25f, 63}, {0.5f, 127}, {0.999f, 255}, {1.0f, 255},
        // Outside the table's range the index stops at its ends.
        {-0.5f, 0}, {-kInf, 0}, {1.5f, 255}, {kInf, 255}, {kNaN, 0}, {1e30f, 255},
    };
    std::vector<float> samples;
    for (const TableCase& c : cases) samples.push_back(c.sample);
    ZoImage image = Row(samples, 1);
    image.Apply_Lut(table.data(), 256);
    for (size_t i = 0; i < samples.size(); ++i)
        EXPECT_EQ(At(image, 0, int(i), 0), static_cast<float>(cases[i].entry))
            << "sample " << samples[i];
}

// The expected 39999 for a sample of 1.0 shows the index is held to length - 1 even when the scale
// itself reaches the length.
TEST(ApplyLutTable, LongTableStaysInside) {
    // From 32769 entries on, length - 0.001 rounds to the length itself, so
    // 1.0 would index one past the end.
    const int length = 40000;
    std::vector<float> table(length);
    for (int i = 0; i < length; ++i) table[i] = static_cast<float>(i);
    ZoImage image = Row({1.0f, 0.5f}, 1);
    image.Apply_Lut(table.data(), length);
    EXPECT_EQ(At(image, 0, 0, 0), static_cast<float>(length - 1));
    EXPECT_EQ(At(image, 0, 1, 0), 20000.0f);  // 0.5 x 40000 rounds to 20000 in float
}

// The table holds only -1, so any plane that went through it would read -1; planes 1 and 2 must
// instead come out as their sample times the scale.
TEST(ApplyLutTable, OtherPlanesAreScaledOnly) {
    std::vector<float> table(256, -1.0f);
    ZoImage image = Row({0.0f, 0.5f}, 3);
    image.Apply_Lut(table.data(), 256);
    const float scale = 255.99899291992188f;  // (float)(256 - 0.001)
    for (int p = 1; p < 3; ++p)
        for (int x = 0; x < 2; ++x) {
            // Recomputes what Row stored: the x value plus 0.125 for each plane index.
            const float before = (x == 0 ? 0.0f : 0.5f) + 0.125f * static_cast<float>(p);
            EXPECT_EQ(At(image, p, x, 0), before * scale);
        }
    EXPECT_EQ(At(image, 0, 0, 0), -1.0f);
    EXPECT_EQ(At(image, 0, 1, 0), -1.0f);
}

// Both a zero length and a null table must throw, and the sample must still read 0.5 afterwards.
TEST(ApplyLutTable, EmptyTableIsRefusedBeforeAnythingChanges) {
    ZoImage image = Row({0.5f}, 1);
    float entry = 3.0f;
    EXPECT_THROW(image.Apply_Lut(&entry, 0), std::invalid_argument);
    EXPECT_THROW(image.Apply_Lut(nullptr, 4), std::invalid_argument);
    EXPECT_EQ(At(image, 0, 0, 0), 0.5f);
}

// ---------------------------------------------------------------------------
// ApplyLut: the cubic curve through (level, value) points

TEST(ApplyLutCurve, MapsPlaneZeroThroughTheCurve) {
    // Three points of v = x^2: the curve through them is that parabola, and
    // swapping levels with values would give a visibly different curve.
    float levels[3] = {0.0f, 0.5f, 1.0f};
    // Each value is the square of the level at the same index.
    float values[3] = {0.0f, 0.25f, 1.0f};
    ZoImage source = Row({0.1f, 0.3f, 0.8f}, 2);
    ZoImage target = Row({9.0f, 9.0f, 9.0f}, 2);
    // Plane 1 of the target is expected to keep Row's 9 + 0.125 = 9.125.
    target.ApplyLut(source, levels, values, 3);
    const float x[3] = {0.1f, 0.3f, 0.8f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(At(target, 0, i, 0), double(x[i]) * x[i], 1e-6) << x[i];
        EXPECT_EQ(At(target, 1, i, 0), 9.125f);  // plane 1 untouched
    }
}

// ---------------------------------------------------------------------------
// Blend: alpha (2a + b - 1) + (1 - alpha) b

struct BlendCase {
    float a, b, alpha, expected;
};

TEST(Blend, ValuesFromTheFormula) {
    const BlendCase cases[] = {
        {0.3f, 0.6f, 0.0f, 0.6f},     // alpha 0 gives b
        {0.75f, 0.75f, 1.0f, 1.25f},  // alpha 1 gives 2a + b - 1, not clamped
        {0.75f, 0.25f, 0.5f, 0.5f},
        {0.1f, 0.2f, 1.0f, -0.6f},
        {0.9f, 0.4f, 0.25f, 0.6f},  // 0.25 x 1.2 + 0.75 x 0.4
    };
    for (const BlendCase& c : cases) {
        ZoImage a = Row({c.a}, 1), b = Row({c.b}, 1), out;
        // out starts with no planes, so the assignment has to give it a's size.
        out = a.Blend_R(b, c.alpha);
        // A handful of single-precision steps on values near 1.
        EXPECT_NEAR(At(out, 0, 0, 0), c.expected, 1e-6) << c.a << " " << c.b << " " << c.alpha;
    }
}

// b has one plane and a three; on planes 1 and 2 the expected value is 0.5 x (2a - 1), the formula
// with b taken as zero, e.g. a = 0.925 on plane 1 gives 0.425.
TEST(Blend, PlanesBeyondTheBlendLayerHoldTheWeightedBase) {
    ZoImage a = Row({0.8f, 0.3f}, 3), b = Row({0.5f, 0.5f}, 1), out;
    out = a.Blend_R(b, 0.5f);
    ASSERT_EQ(out.nPlanes, 3);
    for (int p = 1; p < 3; ++p)
        for (int x = 0; x < 2; ++x)
            EXPECT_NEAR(At(out, p, x, 0), 0.5 * (2.0 * At(a, p, x, 0) - 1.0), 1e-6);
}

// Evaluating into an operand (the image itself, or a view of it) must give
// what a separate target gets.
TEST(Blend, IntoAnOperandEqualsASeparateTarget) {
    const std::vector<float> av = {0.1f, 0.45f, 0.8f}, bv = {0.7f, 0.2f, 0.55f};
    ZoImage a = Row(av, 2), b = Row(bv, 2), expected;
    expected = a.Blend_R(b, 0.3f);

    ZoImage intoA = Row(av, 2), b2 = Row(bv, 2);
    // The target is also the first operand, so the result is written over samples still to be
    // read.
    intoA = intoA.Blend_R(b2, 0.3f);
    ExpectSameSamples(intoA, expected);

    ZoImage a3 = Row(av, 2), intoB = Row(bv, 2);
    intoB = a3.Blend_R(intoB, 0.3f);
    ExpectSameSamples(intoB, expected);

    ZoImage a4 = Row(av, 1), b4 = Row(bv, 1), expected1;
    expected1 = a4.Blend_R(b4, 0.3f);
    ZoImage host = Row(bv, 1);
    // The view shares host's plane 0, so assigning to the view has to land in host's storage,
    // which is what is compared.
    ZoImage view = host.Plane(0);
    view = a4.Blend_R(host, 0.3f);
    ExpectSameSamples(host, expected1);
}

// ---------------------------------------------------------------------------
// Overlay of b onto the base a

double ReferenceOverlay(double a, double b) {
    // m picks the branch: 1 below one half (multiply), 0 above (screen), and exactly one half
    // averages both; a = 0.5, b = 0.25 gives 0.5 x 0.25 + 0.5 x 0.25 = 0.25.
    const double m = a < 0.5 ? 1.0 : a > 0.5 ? 0.0 : 0.5;
    return 2 * a * b * m + (1 - 2 * (1 - a) * (1 - b)) * (1 - m);
}

// Fifth case traced: a = 0.9 is above one half, so 1 - 2 x 0.1 x 0.9 = 0.82.
TEST(Overlay, ValuesOnBothHalves) {
    const float cases[][3] = {
        {0.25f, 0.5f, 0.25f}, {0.75f, 0.5f, 0.75f}, {0.5f, 0.25f, 0.25f},
        {0.1f, 0.9f, 0.18f},  {0.9f, 0.1f, 0.82f},  {0.0f, 1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        ZoImage a = Row({c[0]}, 1), b = Row({c[1]}, 1), out;
        out = a.OverlayBlend_R(b);
        EXPECT_NEAR(At(out, 0, 0, 0), c[2], 1e-6) << c[0] << " " << c[1];
        // Checks the hand table itself against the double reference, apart from the code under
        // test.
        EXPECT_NEAR(c[2], ReferenceOverlay(c[0], c[1]), 1e-7);
    }
}

TEST(Overlay, OnePlaneBaseAppliesToEveryPlane) {
    const std::vector<float> av = {0.2f, 0.5f, 0.9f}, bv = {0.3f, 0.6f, 0.1f};
    // The base a has one plane and b three; every plane of the result uses a's single plane, and
    // out already has the result's size.
    ZoImage a = Row(av, 1), b = Row(bv, 3), out(3, 1, 3);
    out = a.OverlayBlend_R(b);
    for (int p = 0; p < 3; ++p)
        for (int x = 0; x < 3; ++x)
            EXPECT_NEAR(At(out, p, x, 0), ReferenceOverlay(av[x], At(b, p, x, 0)), 1e-6)
                << "plane " << p << " x " << x;
}

TEST(Overlay, IntoAnOperandEqualsASeparateTarget) {
    const std::vector<float> av = {0.2f, 0.5f, 0.9f}, bv = {0.3f, 0.6f, 0.1f};
    ZoImage a = Row(av, 3), b = Row(bv, 3), expected;
    expected = a.OverlayBlend_R(b);

    ZoImage intoA = Row(av, 3), b2 = Row(bv, 3);
    intoA = intoA.OverlayBlend_R(b2);
    ExpectSameSamples(intoA, expected);

    ZoImage a3 = Row(av, 3), intoB = Row(bv, 3);
    intoB = a3.OverlayBlend_R(intoB);
    ExpectSameSamples(intoB, expected);

    ZoImage self = Row(av, 3), selfExpected, selfCopy = Row(av, 3);
    selfExpected = selfCopy.OverlayBlend_R(selfCopy);
    // Both operands and the target are one image, so every sample is read twice and written once
    // in the same storage.
    self = self.OverlayBlend_R(self);
    ExpectSameSamples(self, selfExpected);
}

TEST(Overlay, MismatchedOperandsAreRefused) {
    // wider differs in width and twoPlanes in plane count from a; each must be refused.
    ZoImage a = Row({0.2f, 0.4f}, 3), wider = Row({0.1f, 0.2f, 0.3f}, 3), twoPlanes = Row({0.5f, 0.5f}, 2);
    ZoImage out;
    EXPECT_THROW(out = a.OverlayBlend_R(wider), std::invalid_argument);
    EXPECT_THROW(out = a.OverlayBlend_R(twoPlanes), std::invalid_argument);
    // After the refused assignments out must still have no planes.
    EXPECT_EQ(out.nPlanes, 0);
    EXPECT_THROW(out = a.Blend_R(wider, 0.5f), std::invalid_argument);
}

TEST(DilateErode, AssignmentLeavesTheTargetAsItWas) {
    // A 3 x 3 mask of ones, passed with size 3.
    unsigned char mask[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    ZoImage source = Row({0.0f, 1.0f}, 1), target = Row({0.25f, 0.75f}, 1);
    target = source.Dilate_R(mask, 3);
    target = source.Erode_R(mask, 3);
    // Both assignments are expected to leave the target's samples at 0.25 and 0.75, not the
    // source's 0 and 1.
    EXPECT_EQ(At(target, 0, 0, 0), 0.25f);
    EXPECT_EQ(At(target, 0, 1, 0), 0.75f);
}

}  // namespace
