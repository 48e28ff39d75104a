// Lab conversion and the weighted colour-difference map of ZoImage.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "ZoImage.h"

namespace {

void Fill(ZoImage& image, int plane, std::vector<float> const& values) {
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            reinterpret_cast<float*>(reinterpret_cast<char*>(image.pPlanes[plane]) +
                                     static_cast<std::ptrdiff_t>(y) * image.pSteps[plane])[x] =
                values[static_cast<size_t>(y) * image.width + x];
}

float& At(ZoImage& image, int plane, int x, int y) {
    return reinterpret_cast<float*>(reinterpret_cast<char*>(image.pPlanes[plane]) +
                                    static_cast<std::ptrdiff_t>(y) * image.pSteps[plane])[x];
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// ---------------------------------------------------------------------------
// Conversion

// Published CIE L*a*b* (Lindbloom, four decimals) of the BT.709 primaries,
// white and black; 0.01 covers the difference between their seven-digit
// matrix and our six-digit one (under 0.002) with room to spare.
TEST(ConvertRgbToLab, PlanesHoldLabOfTheSourcePixels) {
    const float rgb[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};  // red, green, blue, white
    const double lab[4][3] = {{53.2408, 80.0925, 67.2032},
                              {87.7347, -86.1827, 83.1793},
                              {32.2970, 79.1875, -107.8602},
                              {100, 0, 0}};
    ZoImage source(2, 2, 3);
    for (int k = 0; k < 3; ++k) Fill(source, k, {rgb[k][0], rgb[k][1], rgb[k][2], rgb[k][3]});
    ZoImage converted;
    converted.Convert_RGB_to_LAB(source);
    ASSERT_EQ(converted.nPlanes, 3);
    ASSERT_EQ(converted.width, 2);
    ASSERT_EQ(converted.height, 2);
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(At(converted, k, i % 2, i / 2), lab[i][k], 0.01) << "pixel " << i;

    // In place gives the same bits.
    source.Convert_RGB_to_LAB();
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(SameBits(At(source, k, i % 2, i / 2), At(converted, k, i % 2, i / 2)));
}

TEST(ConvertRgbToLab, BlackIsExactlyZero) {
    ZoImage source(3, 1, 3);
    for (int k = 0; k < 3; ++k) Fill(source, k, {0, 0, 0});
    source.Convert_RGB_to_LAB();
    for (int k = 0; k < 3; ++k)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(At(source, k, x, 0), 0.0f);
}

TEST(ConvertRgbToLab, PlanesBeyondTheThirdAreLeftAlone) {
    ZoImage source(2, 1, 4);
    for (int k = 0; k < 4; ++k) Fill(source, k, {0.5f, 0.5f});
    ZoImage target(2, 1, 4);
    Fill(target, 3, {-7.0f, -8.0f});
    float* plane0 = target.pPlanes[0];
    target.Convert_RGB_to_LAB(source);
    EXPECT_EQ(target.pPlanes[0], plane0);  // converted into, not reallocated
    EXPECT_NEAR(At(target, 0, 0, 0), 76.0693, 0.01);
    EXPECT_EQ(At(target, 3, 0, 0), -7.0f);
    EXPECT_EQ(At(target, 3, 1, 0), -8.0f);

    ZoImage fresh;
    fresh.Convert_RGB_to_LAB(source);
    EXPECT_EQ(fresh.nPlanes, 4);
}

TEST(ConvertRgbToLab, WorkingBufferFailureThrowsAndLeaksNothing) {
    ZoImage source(4, 3, 3);
    for (int k = 0; k < 3; ++k) Fill(source, k, std::vector<float>(12, 0.5f));
    ZoImage target(4, 3, 3);
    for (int k = 0; k < 3; ++k) Fill(target, k, std::vector<float>(12, -1.0f));
    const long blocks = ippTestLiveBlocks();
    ippTestFailNthAllocation(1);  // the interleaved buffer
    EXPECT_THROW(target.Convert_RGB_to_LAB(source), NO_MEMORY_ERROR);
    ippTestFailNthAllocation(0);
    EXPECT_EQ(ippTestLiveBlocks(), blocks);
    EXPECT_EQ(At(target, 0, 0, 0), -1.0f);
}

TEST(ConvertRgbToLab, RefusesImagesItCannotConvert) {
    ZoImage twoPlanes(2, 2, 2);
    ZoImage empty;
    EXPECT_THROW(empty.Convert_RGB_to_LAB(twoPlanes), std::invalid_argument);
    EXPECT_EQ(empty.nPlanes, 0);
    ZoImage rgb(2, 2, 3);
    for (int k = 0; k < 3; ++k) Fill(rgb, k, {0, 0, 0, 0});
    ZoImage smaller(1, 2, 3);
    EXPECT_THROW(smaller.Convert_RGB_to_LAB(rgb), std::invalid_argument);
    ZoImage onePlane(2, 2, 1);
    EXPECT_THROW(onePlane.Convert_RGB_to_LAB(rgb), std::invalid_argument);
}

// ---------------------------------------------------------------------------
// Colour difference

struct Lab {
    float L, a, b;
};

// The map in double precision: CIE 1994 terms with the pixel's chroma in
// both weighting functions, the weights in the order hue, chroma, lightness
// and dH^2 taken as zero where it comes out negative.
double ReferenceDeltaE(Lab p, Lab r, const float w[3]) {
    const double C = std::sqrt(double(p.a) * p.a + double(p.b) * p.b);
    const double Cr = std::sqrt(double(r.a) * r.a + double(r.b) * r.b);
    const double dL = double(p.L) - r.L, dC = C - Cr;
    const double da = double(p.a) - r.a, db = double(p.b) - r.b;
    const double dH2 = std::fmax(da * da + db * db - dC * dC, 0.0);
    const double t1 = w[2] * dL;
    const double t2 = w[1] * dC / (1 + 0.045 * C);
    const double t3 = w[0] * std::sqrt(dH2) / (1 + 0.015 * C);
    return std::sqrt(t1 * t1 + t2 * t2 + t3 * t3);
}

ZoImage LabImage(std::vector<Lab> const& pixels) {
    ZoImage image(static_cast<int>(pixels.size()), 1, 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
        At(image, 0, int(i), 0) = pixels[i].L;
        At(image, 1, int(i), 0) = pixels[i].a;
        At(image, 2, int(i), 0) = pixels[i].b;
    }
    return image;
}

struct DeltaECase {
    const char* name;
    Lab pixel;
    Lab reference;
    float weights[3];  // hue, chroma, lightness
    double expected;   // worked by hand
};

// Worked by hand. S_C = 1 + 0.045 C and S_H = 1 + 0.015 C with C the pixel's
// chroma. The map takes about 25 single-precision steps, each within half an
// ulp, so 1e-5 relative is a generous bound.
const DeltaECase kHandWorked[] = {
    // dL = 10; C = Cr = 5; da = 3, db = -1, dH^2 = 10; S_H = 1.075.
    {"all three terms", {50, 3, 4}, {40, 0, 5}, {1, 1, 1}, 10.4236906},  // sqrt(100 + 10/1.075^2)
    {"weights in the order hue, chroma, lightness", {50, 3, 4}, {40, 0, 5}, {2, 1, 0.5f},
     7.72096526},  // sqrt(25 + 4 x 10/1.075^2)
    // Only the lightness differs: the last weight scales it.
    {"lightness weight is the last", {60, 3, 4}, {50, 3, 4}, {1, 1, 2}, 20.0},
    {"hue weight does not touch lightness", {60, 3, 4}, {50, 3, 4}, {2, 1, 1}, 10.0},
    // Same hue, chroma 10 against 5: dC = 5, S_C = 1.45, dH = 0.
    {"chroma term", {50, 6, 8}, {50, 3, 4}, {1, 1, 1}, 3.44827586},
    {"chroma weight is the middle one", {50, 6, 8}, {50, 3, 4}, {1, 3, 1}, 10.3448276},
    // Exchanged: chroma 5 against 10, dC = -5, S_C = 1.225: not symmetric.
    {"pixel's own chroma weights the term", {50, 3, 4}, {50, 6, 8}, {1, 1, 1}, 4.08163265},
    // Equal chroma, da = 1, db = -1: dH = sqrt 2, S_H = 1.075.
    {"hue weight is the first", {50, 4, 3}, {50, 3, 4}, {3, 1, 1}, 3.9466425},
    {"pixel equal to the reference", {50, 3, 4}, {50, 3, 4}, {1, 1, 1}, 0.0},
};

TEST(DeltaE, HandWorkedValues) {
    for (const DeltaECase& c : kHandWorked) {
        ZoImage lab = LabImage({c.pixel});
        float reference[3] = {c.reference.L, c.reference.a, c.reference.b};
        float weights[3] = {c.weights[0], c.weights[1], c.weights[2]};
        ZoImage map;
        map.Delta_E(lab, reference, weights);
        ASSERT_EQ(map.nPlanes, 1) << c.name;
        EXPECT_NEAR(At(map, 0, 0, 0), c.expected, 1e-5 * (1 + c.expected)) << c.name;
        EXPECT_NEAR(ReferenceDeltaE(c.pixel, c.reference, c.weights), c.expected, 1e-6) << c.name;
    }
}

// dH^2 as the single-precision steps compute it, to show that the fixture
// below really reaches the negative values the map must absorb.
float SinglePrecisionHue2(Lab p, Lab r) {
    const float C = std::sqrt(p.a * p.a + p.b * p.b);
    const float ra = r.a * r.a, rb = r.b * r.b;
    const float dC = C - std::sqrt(ra + rb);
    float da = p.a - r.a, db = p.b - r.b;
    da *= da;
    db *= db;
    db += da;
    return db - dC * dC;
}

TEST(DeltaE, ColoursOnTheReferenceRayGiveNumbersNotNaN) {
    const Lab reference = {50, 3, 4};
    std::vector<Lab> pixels;
    int negative = 0;
    for (int i = 1; i <= 300; ++i) {
        const float k = static_cast<float>(i) / 100.0f;
        const Lab p = {50, reference.a * k, reference.b * k};
        pixels.push_back(p);
        if (SinglePrecisionHue2(p, reference) < 0) ++negative;
    }
    ASSERT_GT(negative, 10);  // the fixture exercises the clamp
    ZoImage lab = LabImage(pixels);
    float ref[3] = {reference.L, reference.a, reference.b}, weights[3] = {1, 1, 1};
    ZoImage map;
    map.Delta_E(lab, ref, weights);
    const float w[3] = {1, 1, 1};
    for (size_t i = 0; i < pixels.size(); ++i) {
        const float v = At(map, 0, int(i), 0);
        ASSERT_FALSE(std::isnan(v)) << "pixel " << i;
        // Rounding leaves dH^2 within a few ulps of a sum near 25 k^2, so dH
        // itself may be up to about 2e-3; its weighted term adds that much.
        EXPECT_NEAR(v, ReferenceDeltaE(pixels[i], reference, w), 2e-3) << "pixel " << i;
    }
}

class DeltaEImage : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 24; ++i) {
            const float t = static_cast<float>(i);
            pixels.push_back({100.0f * std::fmod(t * 0.37f, 1.0f), 60.0f * std::sin(t),
                              -40.0f * std::cos(1.3f * t)});
        }
    }
    std::vector<Lab> pixels;
    float reference[3] = {55.0f, 12.5f, -20.0f};
    float weights[3] = {0.5f, 1.5f, 2.0f};
};

TEST_F(DeltaEImage, EveryPixelAgainstTheDoubleReference) {
    ZoImage lab = LabImage(pixels);
    ZoImage map;
    map.Delta_E(lab, reference, weights);
    const Lab r = {reference[0], reference[1], reference[2]};
    for (size_t i = 0; i < pixels.size(); ++i) {
        const double expected = ReferenceDeltaE(pixels[i], r, weights);
        EXPECT_NEAR(At(map, 0, int(i), 0), expected, 1e-4 * (1 + expected)) << "pixel " << i;
    }
}

TEST_F(DeltaEImage, InPlaceEqualsTheThreeArgumentForm) {
    ZoImage lab = LabImage(pixels);
    ZoImage map;
    map.Delta_E(lab, reference, weights);

    ZoImage inPlace = LabImage(pixels);
    inPlace.Delta_E(reference, weights);
    ZoImage alsoInPlace = LabImage(pixels);
    alsoInPlace.Delta_E(alsoInPlace, reference, weights);
    for (size_t i = 0; i < pixels.size(); ++i) {
        EXPECT_TRUE(SameBits(At(inPlace, 0, int(i), 0), At(map, 0, int(i), 0))) << i;
        EXPECT_TRUE(SameBits(At(alsoInPlace, 0, int(i), 0), At(map, 0, int(i), 0))) << i;
        EXPECT_EQ(At(inPlace, 1, int(i), 0), pixels[i].a);
        EXPECT_EQ(At(inPlace, 2, int(i), 0), pixels[i].b);
    }
}

TEST_F(DeltaEImage, DestinationViewingALabPlaneGetsTheSameMap) {
    ZoImage lab = LabImage(pixels);
    ZoImage map;
    map.Delta_E(lab, reference, weights);
    for (int plane : {1, 2}) {
        ZoImage shared = LabImage(pixels);
        ZoImage view = shared.Plane(plane);
        view.Delta_E(shared, reference, weights);
        for (size_t i = 0; i < pixels.size(); ++i)
            EXPECT_TRUE(SameBits(At(shared, plane, int(i), 0), At(map, 0, int(i), 0)))
                << "plane " << plane << " pixel " << i;
    }
}

TEST_F(DeltaEImage, ExistingDestinationIsOverwrittenNotReallocated) {
    ZoImage lab = LabImage(pixels);
    ZoImage fresh;
    fresh.Delta_E(lab, reference, weights);
    ZoImage existing(lab.width, lab.height, 1);
    float* plane = existing.pPlanes[0];
    existing.Delta_E(lab, reference, weights);
    EXPECT_EQ(existing.pPlanes[0], plane);
    for (size_t i = 0; i < pixels.size(); ++i)
        EXPECT_TRUE(SameBits(At(existing, 0, int(i), 0), At(fresh, 0, int(i), 0)));

    ZoImage wrongSize(lab.width + 1, lab.height, 1);
    EXPECT_THROW(wrongSize.Delta_E(lab, reference, weights), std::invalid_argument);
}

}  // namespace
