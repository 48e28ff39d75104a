// Every allocation of these operations is made to fail in turn: the operation
// throws NO_MEMORY_ERROR and, once its target is gone, nothing it allocated
// is left behind. A failing IPP status leaves nothing behind either.
#include <gtest/gtest.h>

#include <functional>

#include "ZoImage.h"
#include "image_helpers.h"

namespace {

// A label and a call that runs one ZoImage operation from the source into the target.
struct Operation {
    const char* what;
    std::function<void(ZoImage&, ZoImage const&)> run;
};

// Each entry is run with every allocation failing in turn, from the first on.
const Operation kOperations[] = {
    {"Box_Blur", [](ZoImage& t, ZoImage const& s) { t.Box_Blur(s, 2); }},
    {"ApplyBoxFilter", [](ZoImage& t, ZoImage const& s) { t.ApplyBoxFilter(s, 1, ZoImage::BorderMirror, 0, true); }},
    {"Gaussian_Box_Blur", [](ZoImage& t, ZoImage const& s) { t.Gaussian_Box_Blur(s, 2.0f, 3); }},
    {"Gauss_Blur", [](ZoImage& t, ZoImage const& s) { t.Gauss_Blur(s, 1.0f, 3); }},
    {"HighPassFilter", [](ZoImage& t, ZoImage const& s) { t.HighPassFilter(s, 1.0f); }},
    {"UsmPS", [](ZoImage& t, ZoImage const& s) { t.UsmPS(s, 100.0f, 1.0f, 0.05f); }},
    {"SigmoidalCurve", [](ZoImage& t, ZoImage const& s) { t.SigmoidalCurve(s, 10.0f, 0.5f); }},
    {"Sigmoidal_Contrast inverse", [](ZoImage& t, ZoImage const& s) { t.Sigmoidal_Contrast(s, -4.0f); }},
    {"ApplyLocalLinearFilter", [](ZoImage& t, ZoImage const& s) { t.ApplyLocalLinearFilter(s, 2, 0.01f); }},
};

// For each operation, the k-th allocation fails for k = 1, 2, … until one run completes without
// throwing, up to 199 attempts. After each attempt the count of live blocks must be back at its
// value from before the operation.
TEST(OutOfMemory, EveryAllocationFailureThrowsAndLeaksNothing) {
    ZoImage source(9, 7, 3);
    img::FillRandom(source, 1);
    for (const Operation& op : kOperations) {
        const long baseline = ippTestLiveBlocks();
        bool completed = false;
        for (int k = 1; !completed && k < 200; ++k) {
            ippTestFailNthAllocation(k);
            try {
                // Declared inside the try, so the target is destroyed before the block count is
                // taken.
                ZoImage target;
                op.run(target, source);
                completed = true;
            } catch (NO_MEMORY_ERROR const&) {
            }
            // Disarmed before the assertion, so a failed ASSERT cannot leave failures armed for
            // later tests.
            ippTestFailNthAllocation(0);
            ASSERT_EQ(ippTestLiveBlocks(), baseline) << op.what << ", allocation " << k;
        }
        EXPECT_TRUE(completed) << op.what;
    }
}

// Sigma 0 and -2 make each Gaussian-based operation throw an IppStatus. The blocks its setup
// allocated must still all be released.
TEST(OutOfMemory, AFailingStatusReleasesTheGaussianSetup) {
    ZoImage source(6, 5, 2);
    img::FillRandom(source, 2);
    const long baseline = ippTestLiveBlocks();
    for (float sigma : {0.0f, -2.0f}) {
        ZoImage target;
        EXPECT_THROW(target.Gauss_Blur(source, sigma, 3), IppStatus);
        EXPECT_THROW(target.HighPassFilter(source, sigma), IppStatus);
        EXPECT_THROW(target.UsmPS(source, 50.0f, sigma, 0.1f), IppStatus);
    }
    EXPECT_EQ(ippTestLiveBlocks(), baseline);
}

}  // namespace
