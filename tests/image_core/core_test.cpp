/*
 * Checks the memory behaviour of ZoImage's constructors, copy, Init, Expend, pointer sharing and
 * move. Each test takes a MemoryBaseline before the code under test, then compares the plane and
 * block counts made since, either while images live or after their scope closes, so a leak or a
 * double release shows as a nonzero count. A FailNthAllocation held in an inner scope makes a
 * chosen allocation fail, so the tests can check that NO_MEMORY_ERROR is thrown and what state the
 * image is left in. Several tests reset nPlanes, ownership or the pointer arrays by hand before
 * destruction, so that shared planes are released once.
 */
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>

#include "ImageTesting.h"

namespace {

TEST(ImageConstruction, DefaultImageIsEmptyAndReleasesNothing) {
    MemoryBaseline base;
    {
        // A default image has no planes and no arrays, yet it still reports OwnsPlanes; the counts
        // after the scope show that its destruction releases nothing.
        ZoImage img;
        EXPECT_EQ(img.nPlanes, 0);
        EXPECT_EQ(img.pPlanes, nullptr);
        EXPECT_EQ(img.pSteps, nullptr);
        EXPECT_EQ(img.ownership, ZoImage::OwnsPlanes);
    }
    EXPECT_EQ(base.PlanesSince(), 0);
    EXPECT_EQ(base.BlocksSince(), 0);
}

TEST(ImageConstruction, SizedImageCountsItsPlanesWhileItLives) {
    MemoryBaseline base;
    {
        ZoImage a(13, 5, 3);
        ZoImage b(IppiSize{7, 2}, 2);
        // Planes are counted across both live images: 3 from a and 2 from b make 5.
        EXPECT_EQ(base.PlanesSince(), 5);
        EXPECT_EQ(base.BlocksSince(), 5);
        EXPECT_EQ(a.nPlanes, 3);
        EXPECT_EQ(a.width, 13);
        EXPECT_EQ(a.height, 5);
        EXPECT_EQ(b.width, 7);
        EXPECT_EQ(b.height, 2);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NE(a.pPlanes[i], nullptr);
            // Steps are in bytes and cover at least a packed row: 13 floats of 4 bytes give 52.
            // Every plane of one image shares plane 0's step.
            EXPECT_GE(a.pSteps[i], 4 * 13);
            EXPECT_EQ(a.pSteps[i], a.pSteps[0]);
        }
    }
    EXPECT_EQ(base.PlanesSince(), 0);
    EXPECT_EQ(base.BlocksSince(), 0);
}

TEST(ImageConstruction, ZeroPlaneImageIsEmptyForTheAllocateIfEmptyRule) {
    MemoryBaseline base;
    {
        ZoImage source(4, 3, 2);
        Fill(source, Numbered);
        // A zero-plane image counts as empty, so assignment gives it the source's 2 planes and 4 x
        // 3 size instead of keeping 9 x 9.
        ZoImage zero(9, 9, 0);
        EXPECT_EQ(zero.nPlanes, 0);
        zero = source;
        ASSERT_EQ(zero.nPlanes, 2);
        EXPECT_EQ(zero.width, 4);
        EXPECT_EQ(zero.height, 3);
        EXPECT_EQ(SampleOf(zero, 1, 3, 2), Numbered(1, 3, 2));
    }
    EXPECT_EQ(base.BlocksSince(), 0);  // the two empty arrays were not lost either (ASan)
}

TEST(ImageConstruction, WrapsACallersBufferPlaneAfterPlane) {
    float buffer[3 * 4 * 2];
    for (int i = 0; i < 24; ++i) buffer[i] = (float)i;
    MemoryBaseline base;
    {
        // Planes follow each other in the caller's buffer. Each 4 x 2 plane takes 8 floats, so
        // plane i starts at buffer + 8i, and packed rows of 4 floats give a step of 16 bytes.
        ZoImage img(buffer, IppiSize{4, 2}, 3);
        EXPECT_EQ(img.ownership, ZoImage::ExternalBuffer);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(img.pPlanes[i], buffer + i * 8);
            EXPECT_EQ(img.pSteps[i], 16);
        }
        // Plane 2, x 1, y 1 lies at 2*8 + 1*4 + 1 = 21 in the buffer, which holds 21 there.
        EXPECT_EQ(SampleOf(img, 2, 1, 1), 21.0f);
    }
    // Wrapping allocates no plane, and destroying the wrapper leaves the caller's values
    // untouched.
    EXPECT_EQ(base.PlanesSince(), 0);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(buffer[i], (float)i);
}

TEST(ImageCopy, FillsAnEmptyTargetThenCopiesIntoItsExistingPlanes) {
    ZoImage source(6, 4, 3);
    Fill(source, Numbered);
    ZoImage target;
    MemoryBaseline base;
    // An empty target gets three new planes of its own, distinct from the source's.
    target = source;
    EXPECT_EQ(base.PlanesSince(), 3);
    ASSERT_EQ(target.nPlanes, 3);
    EXPECT_EQ(target.width, 6);
    EXPECT_EQ(target.height, 4);
    EXPECT_EQ(target.ownership, ZoImage::OwnsPlanes);
    for (int p = 0; p < 3; ++p) EXPECT_NE(target.pPlanes[p], source.pPlanes[p]);

    // Copying into a target that already has planes reuses them: plane 1 keeps its address and the
    // plane count does not rise.
    float* const kept = target.pPlanes[1];
    Fill(source, [](int p, int x, int y) { return -Numbered(p, x, y); });
    target.Copy(source);
    EXPECT_EQ(base.PlanesSince(), 3);  // nothing new
    EXPECT_EQ(target.pPlanes[1], kept);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) ASSERT_EQ(SampleOf(target, p, x, y), -Numbered(p, x, y));
}

TEST(ImageCopy, NonEmptyTargetKeepsItsPlaneCountAndSize) {
    ZoImage source(6, 4, 3);
    Fill(source, Numbered);
    ZoImage target(3, 2, 1);
    Fill(target, [](int, int, int) { return -1.0f; });
    // A target with planes keeps its 1 plane and 3 x 2 size, and only the overlapping samples come
    // from the source.
    target = source;
    EXPECT_EQ(target.nPlanes, 1);
    EXPECT_EQ(target.width, 3);
    EXPECT_EQ(target.height, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(SampleOf(target, 0, x, y), Numbered(0, x, y));
}

TEST(ImageCopy, SelfAssignmentChangesNothing) {
    ZoImage img(5, 3, 2);
    Fill(img, Numbered);
    ZoImage& same = img;
    img = same;
    for (int p = 0; p < 2; ++p)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) EXPECT_EQ(SampleOf(img, p, x, y), Numbered(p, x, y));
}

// Out of the contract: a source with fewer planes or a smaller size than the
// target is read only where it exists.
TEST(ImageCopy, SmallerSourceIsNotReadPastItsEnd) {
    ZoImage source(2, 2, 1);
    Fill(source, Numbered);
    ZoImage target(4, 3, 3);
    Fill(target, [](int, int, int) { return -1.0f; });
    target = source;
    EXPECT_EQ(SampleOf(target, 0, 1, 1), Numbered(0, 1, 1));
    // (3, 2) lies outside the 2 x 2 source and plane 2 lies beyond its single plane, so both keep
    // -1.
    EXPECT_EQ(SampleOf(target, 0, 3, 2), -1.0f);
    EXPECT_EQ(SampleOf(target, 2, 0, 0), -1.0f);
}

// Allocation failure at each plane: the exception is NO_MEMORY_ERROR, the
// failed attempt is counted, and destroying what is left releases exactly the
// planes allocated before it.
TEST(ImageAllocationFailure, ConstructorLeavesNothingBehind) {
    for (int failing = 0; failing < 3; ++failing) {
        SCOPED_TRACE(failing);
        MemoryBaseline base;
        {
            // Allocation number failing + 1 fails, so the three passes fail at plane 0, 1 and 2 in
            // turn.
            FailNthAllocation fail(failing + 1);
            EXPECT_THROW(ZoImage(8, 8, 3), NO_MEMORY_ERROR);
        }
        EXPECT_EQ(base.BlocksSince(), 0);
        // Whichever plane failed, only the failed attempt stays counted once everything else is
        // released.
        EXPECT_EQ(base.PlanesSince(), 1);  // the failed attempt
    }
}

TEST(ImageAllocationFailure, AllocateIfEmptyKeepsThePlanesBeforeTheFailure) {
    ZoImage source(8, 8, 3);
    for (int failing = 0; failing < 3; ++failing) {
        SCOPED_TRACE(failing);
        MemoryBaseline base;
        {
            ZoImage target;
            {
                FailNthAllocation fail(failing + 1);
                EXPECT_THROW(target = source, NO_MEMORY_ERROR);
            }
            // The count is the planes made before the failure plus the failed attempt: failing 2
            // gives 2 + 1 = 3.
            EXPECT_EQ(base.PlanesSince(), failing + 1);
            ASSERT_EQ(target.nPlanes, 3);
            // The pointer arrays still hold three entries. Those before the failing plane hold
            // planes and the rest stay null, so failing 2 leaves planes 0 and 1 set.
            for (int i = 0; i < 3; ++i) EXPECT_EQ(target.pPlanes[i] != nullptr, i < failing) << i;
        }
        EXPECT_EQ(base.BlocksSince(), 0);
        EXPECT_EQ(base.PlanesSince(), 1);
    }
}

TEST(ImageAllocationFailure, InitAndImageMallocLeaveTheSameState) {
    MemoryBaseline base;
    {
        ZoImage img;
        FailNthAllocation fail(2);
        EXPECT_THROW(img.Init(IppiSize{5, 5}, 3), NO_MEMORY_ERROR);
        EXPECT_EQ(img.nPlanes, 3);
        EXPECT_NE(img.pPlanes[0], nullptr);
        EXPECT_EQ(img.pPlanes[1], nullptr);
        EXPECT_EQ(img.pPlanes[2], nullptr);
    }
    EXPECT_EQ(base.BlocksSince(), 0);

    // The entries start non-null, so the later checks show that ImageMalloc nulls the entries
    // after the failure rather than keeping what was there.
    float* planes[3] = {(float*)1, (float*)1, (float*)1};  // stale entries
    int steps[3];
    {
        FailNthAllocation fail(2);
        EXPECT_THROW(ImageMalloc(planes, steps, 3, {5, 5}), NO_MEMORY_ERROR);
    }
    EXPECT_NE(planes[0], nullptr);
    EXPECT_EQ(planes[1], nullptr);
    EXPECT_EQ(planes[2], nullptr);
    // Here the caller owns the plane made before the failure, so it is freed by hand to bring the
    // block count back to zero.
    ippiFree(planes[0]);
    EXPECT_EQ(base.BlocksSince(), 0);
}

TEST(ImageInit, AllocatesLikeTheConstructorsWithoutCopying) {
    ZoImage model(7, 3, 2);
    MemoryBaseline base;
    {
        ZoImage a, b, c;
        a.Init(model);
        b.Init(7, 3, 2);
        c.Init(IppiSize{7, 3}, 1);
        EXPECT_EQ(a.nPlanes, 2);
        EXPECT_EQ(a.width, 7);
        EXPECT_EQ(a.height, 3);
        EXPECT_EQ(b.nPlanes, 2);
        EXPECT_EQ(c.nPlanes, 1);
        // Init from a model, from width, height and planes, and from a size each allocate like the
        // constructors: 2 + 2 + 1 = 5 planes.
        EXPECT_EQ(base.PlanesSince(), 5);

        ZoImage d;
        d.nPlanes = 2;
        d.width = 4;
        d.height = 4;
        // ImageMalloc(d) fills arrays the caller has already sized to nPlanes with planes of d's
        // width and height; a 4-float row needs at least 16 bytes.
        d.pPlanes = new float*[2]();
        d.pSteps = new int[2]();
        ImageMalloc(d);
        EXPECT_NE(d.pPlanes[1], nullptr);
        EXPECT_GE(d.pSteps[1], 16);
    }
    EXPECT_EQ(base.PlanesSince(), 0);
    EXPECT_EQ(base.BlocksSince(), 0);
}

TEST(ImageExpend, KeepsItsPlanesAndAddsNewOnesOfItsOwnSize) {
    ZoImage img(5, 4, 1);
    Fill(img, Numbered);
    float* const plane0 = img.pPlanes[0];
    ZoImage other(50, 50, 3);
    MemoryBaseline base;
    // Expend grows the image to other's plane count, so it adds 2 planes and keeps plane 0 with
    // its samples.
    img.Expend(other);
    EXPECT_EQ(base.PlanesSince(), 2);
    ASSERT_EQ(img.nPlanes, 3);
    EXPECT_EQ(img.pPlanes[0], plane0);
    EXPECT_EQ(SampleOf(img, 0, 4, 3), Numbered(0, 4, 3));
    EXPECT_EQ(img.width, 5);
    EXPECT_GE(img.pSteps[2], 20);
    // Rows of other's 50 floats would need at least 200 bytes.
    EXPECT_LT(img.pSteps[2], 200);  // this image's width, not other's
    SampleOf(img, 2, 4, 3) = 1.0f;  // the new planes hold 5 x 4 samples (ASan)
}

TEST(ImageExpend, FailureKeepsTheFormerPlanesAndArrays) {
    ZoImage img(5, 4, 1);
    float** const arrays = img.pPlanes;
    float* const plane0 = img.pPlanes[0];
    ZoImage other(5, 4, 3);
    MemoryBaseline base;
    {
        // The second allocation fails, so the first added plane is made and then released. The
        // image keeps its one plane and its former pointer arrays.
        FailNthAllocation fail(2);
        EXPECT_THROW(img.Expend(other), NO_MEMORY_ERROR);
    }
    EXPECT_EQ(img.nPlanes, 1);
    EXPECT_EQ(img.pPlanes, arrays);
    EXPECT_EQ(img.pPlanes[0], plane0);
    EXPECT_EQ(base.BlocksSince(), 0);
    EXPECT_EQ(base.PlanesSince(), 1);  // one plane made and released, one failed attempt
}

// A wrapper of a caller's buffer that grows owns the planes it added: its
// destruction releases those (LeakSanitizer sees any left) and never a plane
// of the caller's (AddressSanitizer sees a release of the buffer).
TEST(ImageExpend, OnAWrapperReleasesTheAddedPlanesAndNeverTheCallers) {
    std::vector<float> buffer(2 * 5 * 4);
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = (float)i;
    ZoImage three(5, 4, 3), four(5, 4, 4);
    MemoryBaseline base;
    {
        ZoImage wrapper(buffer.data(), {5, 4}, 2);
        // Each Expend adds only the planes beyond the current count: 2 to 3 adds one, and 3 to 4
        // adds one more.
        wrapper.Expend(three);
        EXPECT_EQ(base.PlanesSince(), 1);
        wrapper.Expend(four);
        EXPECT_EQ(base.PlanesSince(), 2);
        ASSERT_EQ(wrapper.nPlanes, 4);
        EXPECT_EQ(wrapper.pPlanes[1], buffer.data() + 20);
        // Growing leaves ownership at ExternalBuffer, yet the count of 0 after the scope shows
        // that destruction still releases the two added planes.
        EXPECT_EQ(wrapper.ownership, ZoImage::ExternalBuffer);
        SampleOf(wrapper, 3, 4, 3) = -1.0f;
    }
    EXPECT_EQ(base.PlanesSince(), 0);
    EXPECT_EQ(base.BlocksSince(), 0);
    for (std::size_t i = 0; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], (float)i);

    // Taking another image's planes through a pointer releases the added
    // planes too, and still none of the caller's.
    {
        ZoImage wrapper(buffer.data(), {5, 4}, 2);
        wrapper.Expend(three);
        // Sharing releases the one added plane, bringing the count back to 0.
        wrapper = &three;
        EXPECT_EQ(base.PlanesSince(), 0);
        EXPECT_EQ(wrapper.pPlanes[2], three.pPlanes[2]);
        wrapper.nPlanes = 0;  // the caller keeps the release of three's planes single
    }
    EXPECT_EQ(base.BlocksSince(), 0);
}

TEST(ImageSharing, SamePlaneCountReleasesOwnPlanesAndUsesTheOthersInOwnArrays) {
    ZoImage b(4, 4, 2);
    Fill(b, Numbered);
    MemoryBaseline base;
    ZoImage a(9, 9, 2);
    float** const ownArrays = a.pPlanes;
    // Sharing with an image of the same plane count releases a's two 9 x 9 planes. It then writes
    // b's plane pointers and steps into a's own arrays and takes b's width.
    a = &b;
    EXPECT_EQ(base.PlanesSince(), 0);  // two made, two released
    EXPECT_EQ(a.pPlanes, ownArrays);
    EXPECT_EQ(a.pPlanes[1], b.pPlanes[1]);
    EXPECT_EQ(a.pSteps[1], b.pSteps[1]);
    EXPECT_EQ(a.width, 4);
    EXPECT_EQ(a.ownership, ZoImage::OwnsPlanes);
    // The caller sees to it that the shared planes are released once.
    a.nPlanes = 0;
}

TEST(ImageSharing, EmptyImageUsesTheOthersArraysThemselves) {
    ZoImage b(4, 4, 2);
    // An empty image takes b's arrays themselves, so a's fields are cleared by hand below, leaving
    // b as the only one to release them.
    ZoImage a(&b);
    EXPECT_EQ(a.pPlanes, b.pPlanes);
    EXPECT_EQ(a.pSteps, b.pSteps);
    EXPECT_EQ(a.nPlanes, 2);
    a.pPlanes = nullptr;
    a.pSteps = nullptr;
    a.nPlanes = 0;
    // Sharing with itself while empty leaves the image empty.
    ZoImage c(&c);  // itself: stays empty
    EXPECT_EQ(c.nPlanes, 0);
}

// A view owns none of its planes: sharing through it must not release the
// viewed image's planes nor rewrite its arrays.
TEST(ImageSharing, ViewReleasesOnlyWhatItOwns) {
    ZoImage viewed(4, 4, 3);
    Fill(viewed, Numbered);
    float* const viewedPlane1 = viewed.pPlanes[1];
    ZoImage other(4, 4, 1);
    MemoryBaseline base;
    {
        // Plane(1) gives a view of one plane. After the view shares other's plane, its ownership
        // is set back to PlaneView so that only other releases that plane.
        ZoImage view = viewed.Plane(1);
        view = &other;
        EXPECT_EQ(view.pPlanes[0], other.pPlanes[0]);
        view.ownership = ZoImage::PlaneView;  // the caller keeps the release single
    }
    {
        ZoImage band;
        // A band made by Block gets the same reset after sharing.
        band.Block(viewed, {4, 2}, 0, 2, 0);
        band = &other;
        band.ownership = ZoImage::PlaneView;
    }
    EXPECT_EQ(base.PlanesSince(), 0);
    EXPECT_EQ(base.BlocksSince(), 0);
    // The viewed image keeps its plane pointer and its samples, so neither view touched it.
    EXPECT_EQ(viewed.pPlanes[1], viewedPlane1);
    EXPECT_EQ(SampleOf(viewed, 1, 3, 3), Numbered(1, 3, 3));
}

TEST(ImageMove, TakesEverythingAndLeavesAnEmptyImage) {
    ZoImage a(3, 3, 2);
    float** const arrays = a.pPlanes;
    MemoryBaseline base;
    {
        // Moving hands the pointer arrays to b and leaves a empty with null arrays.
        ZoImage b(std::move(a));
        EXPECT_EQ(b.pPlanes, arrays);
        EXPECT_EQ(b.nPlanes, 2);
        EXPECT_EQ(a.nPlanes, 0);
        EXPECT_EQ(a.pPlanes, nullptr);
    }
    // b's destruction releases the two planes made before the baseline, so the count goes to -2.
    EXPECT_EQ(base.PlanesSince(), -2);
}

}  // namespace
