/*
 * Tests ZoImage arithmetic. Binary operators return ZO_Generic_Params records of their operands,
 * and assigning such a record to an image writes the result; compound operators change the image
 * in place. Operands come from X and Z, and every sample is compared exactly with a double
 * expectation rounded to float. MemoryBaseline counts planes and blocks to show which paths
 * allocate, and further cases cover an empty target, an aliased target, a one-plane operand, empty
 * images and a zero divisor.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "ImageTesting.h"

namespace {

// Operands of exactly representable values whose single-precision results
// are exact too, so the expectations below are plain double arithmetic.
float X(int p, int x, int y) { return (float)(p * 8 + x * 2 + y) - 6.5f; }
// Z is a positive multiple of 0.25 (from 0.25 at plane 0, pixel (0,0)), so every division has a
// nonzero divisor; X is a half-integer, e.g. X(0,0,0) = -6.5.
float Z(int p, int x, int y) { return 0.25f * (float)(1 + p + x + 3 * y); }  // never 0

// ASSERT stops at the first wrong sample and prints its plane and position; the plane count is
// checked first, so the loops never read a missing plane.
void ExpectEach(ZoImage const& img, int planes, double (*expected)(int, int, int)) {
    ASSERT_EQ(img.nPlanes, planes);
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                ASSERT_EQ(SampleOf(img, p, x, y), (float)expected(p, x, y)) << p << ":" << x << "," << y;
}

struct LazyCase {
    const char* name;
    // make only builds the record; assigning it to a target is what computes samples, so each case
    // runs through the same assignment.
    ZO_Generic_Params (*make)(ZoImage const& x, ZoImage const& z);
    double (*expected)(int, int, int);
};

const LazyCase kLazyCases[] = {
    {"x - z", [](ZoImage const& x, ZoImage const& z) { return x - z; },
     [](int p, int i, int j) { return (double)X(p, i, j) - Z(p, i, j); }},
    {"x / z", [](ZoImage const& x, ZoImage const& z) { return x / z; },
     [](int p, int i, int j) { return (double)X(p, i, j) / Z(p, i, j); }},
    {"x + z", [](ZoImage const& x, ZoImage const& z) { return x + z; },
     [](int p, int i, int j) { return (double)X(p, i, j) + Z(p, i, j); }},
    {"x * z", [](ZoImage const& x, ZoImage const& z) { return x * z; },
     [](int p, int i, int j) { return (double)X(p, i, j) * Z(p, i, j); }},
    {"x + 1.5", [](ZoImage const& x, ZoImage const&) { return x + 1.5f; },
     [](int p, int i, int j) { return (double)X(p, i, j) + 1.5; }},
    {"x - 1.5", [](ZoImage const& x, ZoImage const&) { return x - 1.5f; },
     [](int p, int i, int j) { return (double)X(p, i, j) - 1.5; }},
    {"x * 2", [](ZoImage const& x, ZoImage const&) { return x * 2.0f; },
     [](int p, int i, int j) { return (double)X(p, i, j) * 2.0; }},
    {"x / 4", [](ZoImage const& x, ZoImage const&) { return x / 4.0f; },
     [](int p, int i, int j) { return (double)X(p, i, j) / 4.0; }},
    {"-x", [](ZoImage const& x, ZoImage const&) { return -x; },
     [](int p, int i, int j) { return -(double)X(p, i, j); }},
};

// An empty target takes the left operand's plane count and size (not the
// right's), and the two-image forms keep IPP's operand order straight.
TEST(LazyArithmetic, EmptyTargetReceivesTheLeftOperandsShape) {
    // z is larger in every dimension, with a fourth plane, so a 5 x 3, three-plane result can only
    // have taken its shape from x, while z still covers every position read.
    ZoImage x(5, 3, 3), z(9, 9, 4);
    Fill(x, X);
    Fill(z, Z);
    for (const auto& c : kLazyCases) {
        SCOPED_TRACE(c.name);
        ZoImage y;
        y = c.make(x, z);
        EXPECT_EQ(y.width, 5);
        EXPECT_EQ(y.height, 3);
        // The empty target allocates planes it owns rather than wrapping either operand's.
        EXPECT_EQ(y.ownership, ZoImage::OwnsPlanes);
        ExpectEach(y, 3, c.expected);
    }
}

TEST(LazyArithmetic, RecordsItsOperandsAndChangesNothing) {
    ZoImage x(2, 2, 1), z(2, 2, 1);
    // The scalar form records kind 0 with x as both operands; the image form records kind 1 with x
    // left and z right; negation is recorded with value -1.
    ZO_Generic_Params scalar = x * 3.0f, image = x - z, negation = -x;
    EXPECT_EQ(scalar.kind, 0);
    EXPECT_EQ(scalar.left, &x);
    EXPECT_EQ(scalar.right, &x);
    EXPECT_EQ(scalar.value, 3.0f);
    EXPECT_EQ(image.kind, 1);
    EXPECT_EQ(image.left, &x);
    EXPECT_EQ(image.right, &z);
    EXPECT_EQ(negation.value, -1.0f);
}

TEST(LazyArithmetic, NonEmptyTargetKeepsItsPlanesAndSize) {
    ZoImage x(5, 4, 3);
    Fill(x, X);
    ZoImage y(2, 3, 1);
    float* const plane = y.pPlanes[0];
    // The baseline is taken after y exists, so a zero count below shows the assignment allocated
    // no plane and wrote only y's 2 x 3 region of plane 0.
    MemoryBaseline base;
    y = x * 2.0f;
    EXPECT_EQ(base.PlanesSince(), 0);
    EXPECT_EQ(y.pPlanes[0], plane);
    EXPECT_EQ(y.width, 2);
    EXPECT_EQ(y.height, 3);
    ExpectEach(y, 1, [](int p, int i, int j) { return (double)X(p, i, j) * 2.0; });
}

TEST(LazyArithmetic, TargetMayBeAnOperand) {
    ZoImage p(6, 2, 2);
    Fill(p, X);
    // Target and operand are the same image: every sample becomes -X; the next line, z minus that,
    // gives Z + X.
    p = p * -1.0f;
    ExpectEach(p, 2, [](int q, int i, int j) { return -(double)X(q, i, j); });
    ZoImage z(6, 2, 2);
    Fill(z, Z);
    p = z - p;  // z + x
    ExpectEach(p, 2, [](int q, int i, int j) { return (double)Z(q, i, j) + X(q, i, j); });
}

TEST(LazyArithmetic, AllocationFailureIsNoMemoryError) {
    ZoImage x(3, 3, 2);
    MemoryBaseline base;
    {
        ZoImage y;
        // The hook is armed only inside this block, and the block also destroys y, so the
        // live-block count afterwards includes whatever the throwing assignment released.
        FailNthAllocation fail(2);
        EXPECT_THROW(y = x + 1.0f, NO_MEMORY_ERROR);
    }
    EXPECT_EQ(base.BlocksSince(), 0);
}

TEST(LazyArithmetic, DivisionByZeroScalarLeavesTheTargetAsItWas) {
    ZoImage x(3, 2, 1), y(3, 2, 1);
    Fill(x, X);
    Fill(y, Z);
    // A zero scalar divisor writes nothing: y keeps its Z samples.
    y = x / 0.0f;
    ExpectEach(y, 1, [](int p, int i, int j) { return (double)Z(p, i, j); });
}

struct InPlaceCase {
    const char* name;
    void (*apply)(ZoImage& x, ZoImage const& z);
    double (*expected)(int, int, int);
};

const InPlaceCase kInPlaceCases[] = {
    {"x += z", [](ZoImage& x, ZoImage const& z) { x += z; },
     [](int p, int i, int j) { return (double)X(p, i, j) + Z(p, i, j); }},
    {"x -= z", [](ZoImage& x, ZoImage const& z) { x -= z; },
     [](int p, int i, int j) { return (double)X(p, i, j) - Z(p, i, j); }},
    {"x *= z", [](ZoImage& x, ZoImage const& z) { x *= z; },
     [](int p, int i, int j) { return (double)X(p, i, j) * Z(p, i, j); }},
    {"x /= z", [](ZoImage& x, ZoImage const& z) { x /= z; },
     [](int p, int i, int j) { return (double)X(p, i, j) / Z(p, i, j); }},
    {"x += 0.75", [](ZoImage& x, ZoImage const&) { x += 0.75f; },
     [](int p, int i, int j) { return (double)X(p, i, j) + 0.75; }},
    {"x -= 0.75", [](ZoImage& x, ZoImage const&) { x -= 0.75f; },
     [](int p, int i, int j) { return (double)X(p, i, j) - 0.75; }},
    {"x *= 4", [](ZoImage& x, ZoImage const&) { x *= 4.0f; },
     [](int p, int i, int j) { return (double)X(p, i, j) * 4.0; }},
    {"x /= 2", [](ZoImage& x, ZoImage const&) { x /= 2.0f; },
     [](int p, int i, int j) { return (double)X(p, i, j) / 2.0; }},
    {"x /= 0", [](ZoImage& x, ZoImage const&) { x /= 0.0f; },
     [](int p, int i, int j) { return (double)X(p, i, j); }},
};

// Each case gets a fresh x and its own baseline, so one operator's result or allocation cannot
// leak into the next.
TEST(InPlaceArithmetic, EachOperatorChangesEverySample) {
    ZoImage z(7, 3, 2);
    Fill(z, Z);
    for (const auto& c : kInPlaceCases) {
        SCOPED_TRACE(c.name);
        ZoImage x(7, 3, 2);
        Fill(x, X);
        MemoryBaseline base;
        c.apply(x, z);
        EXPECT_EQ(base.PlanesSince(), 0);
        ExpectEach(x, 2, c.expected);
    }
}

// A one-plane operand multiplies every plane; the other image forms change
// plane 0 alone.
TEST(InPlaceArithmetic, OnePlaneOperandMultipliesEveryPlaneButAddsToPlaneZeroOnly) {
    // At pixel (0,0) plane 1, X is 1.5 and Z(0,0,0) is 0.25: x becomes 0.375 there, while y keeps
    // 1.5 because the sum reaches only plane 0.
    ZoImage m(4, 3, 1);
    Fill(m, Z);
    ZoImage x(4, 3, 3), y(4, 3, 3);
    Fill(x, X);
    Fill(y, X);
    x *= m;
    y += m;
    ExpectEach(x, 3, [](int p, int i, int j) { return (double)X(p, i, j) * Z(0, i, j); });
    ExpectEach(y, 3, [](int p, int i, int j) { return p == 0 ? (double)X(p, i, j) + Z(0, i, j) : X(p, i, j); });
}

// A weight that is one of the image's own planes weighs every plane by its
// values as they were, whichever plane it is: the plane itself becomes its
// square, and no other plane is multiplied by that square.
TEST(InPlaceArithmetic, OwnPlaneAsTheWeightWeighsEveryPlaneByItsFormerValues) {
    // Each plane in turn is the weight. For w = 1 at (0,0): plane 1 becomes 1.5 x 1.5 = 2.25, and
    // plane 2 becomes 9.5 x 1.5 = 14.25, not 9.5 x 2.25.
    for (int w = 0; w < 3; ++w) {
        ZoImage x(4, 3, 3);
        Fill(x, X);
        x *= x.Plane(w);
        for (int p = 0; p < 3; ++p)
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 4; ++i)
                    ASSERT_EQ(SampleOf(x, p, i, j), (float)((double)X(p, i, j) * X(w, i, j)))
                        << "weight " << w << ", plane " << p << ": " << i << "," << j;
    }
}

TEST(InPlaceArithmetic, ImagesWithoutPlanesStayUnchanged) {
    // Scalar operators on an image with no planes leave it with none; an empty operand leaves
    // every sample of x as X.
    ZoImage empty, x(3, 3, 2);
    Fill(x, X);
    empty += 1.0f;
    empty -= 1.0f;
    empty *= 1.0f;
    empty /= 1.0f;
    EXPECT_EQ(empty.nPlanes, 0);
    x += empty;
    x -= empty;
    x /= empty;
    x *= empty;  // out of the contract: no plane to multiply by
    ExpectEach(x, 2, [](int p, int i, int j) { return (double)X(p, i, j); });
}

// The image form of x /= z divides through IPP's reversed operand order.
TEST(InPlaceArithmetic, DivisionByAnImageIsThisOverTheOperand) {
    ZoImage x(2, 1, 1), z(2, 1, 1);
    SampleOf(x, 0, 0, 0) = 1.0f;
    SampleOf(x, 0, 1, 0) = 8.0f;
    SampleOf(z, 0, 0, 0) = 4.0f;
    SampleOf(z, 0, 1, 0) = 2.0f;
    // 1 / 4 gives 0.25 and 8 / 2 gives 4; the operands taken the other way round would give 4 and
    // 0.25.
    x /= z;
    EXPECT_EQ(SampleOf(x, 0, 0, 0), 0.25f);
    EXPECT_EQ(SampleOf(x, 0, 1, 0), 4.0f);
}

}  // namespace
