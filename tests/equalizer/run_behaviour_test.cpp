// Identities of a run, and the cases where a run must do less than usual or
// nothing at all.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Decomposition.h"
#include "Dravolimex.h"
#include "HostBuffers.h"
#include "ipp_alloc.h"

namespace {

using namespace test_support;

float const kUnitGains[5] = {1, 1, 1, 1, 1};
float const kMixedGains[5] = {1.6f, 0.4f, 1.3f, 0.7f, 2.0f};

Equalizer_Params Params(int kind, float const* gains, float lowPass, float intensity, bool luminance, bool half) {
    Equalizer_Params params{};
    params.kernelType = static_cast<Kernel::KERNEL_TYPE>(kind);
    params.gains = gains;
    params.lowPassGain = lowPass;
    params.intensity = intensity;
    params.luminanceOnly = luminance;
    params.halfOffset = half;
    return params;
}

HostImage RunFilter(HostImage& input, Equalizer_Params params) {
    HostImage output(input.width, input.height, input.planes, input.depthCode);
    PS_Database database = DatabaseFor(input, output);
    Dravolimex(database, params);
    return output;
}

struct DepthKind {
    int depthCode;
    int kernelType;
};
DepthKind const kDepthKinds[] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};

// Unit gains telescope back to the plane: only single-precision rounding
// remains, which truncation turns into at most one step below.
TEST(RunIdentity, UnitGainsGiveTheInputBackWithinOneStep) {
    for (DepthKind dk : kDepthKinds) {
        SCOPED_TRACE(testing::Message() << "depth " << dk.depthCode << " kind " << dk.kernelType);
        HostImage input = RandomImage(21, 13, 3, dk.depthCode, 11);
        HostImage const output = RunFilter(input, Params(dk.kernelType, kUnitGains, 1.0f, 100.0f, false, false));
        // One step of truncation; for floats about a dozen roundings of values
        // below 2, each at most 1.2e-7.
        double const step = dk.depthCode == 2 ? 2e-6 : 1.0;
        for (int y = 0; y < input.height; ++y)
            for (int x = 0; x < input.width; ++x)
                for (int c = 0; c < 3; ++c) ASSERT_NEAR(output.Get(x, y, c), input.Get(x, y, c), step);
    }
}

// Intensity 0 writes the input back exactly, whatever the filter did:
// s / 255 * 255 and s / 32768 * 32768 come back to s in single precision.
TEST(RunIdentity, ZeroIntensityGivesTheInputBackExactly) {
    for (DepthKind dk : kDepthKinds)
        for (bool luminance : {false, true}) {
            SCOPED_TRACE(testing::Message() << "depth " << dk.depthCode << " kind " << dk.kernelType
                                            << " luminance " << luminance);
            HostImage input = RandomImage(21, 13, 3, dk.depthCode, 5);
            HostImage const output = RunFilter(input, Params(dk.kernelType, kMixedGains, 0.7f, 0.0f, luminance, true));
            EXPECT_EQ(output.bytes, input.bytes);
        }
}

// A flat image has no detail at any scale: whatever the level gains, every
// sample comes out as base gain x value, within one step of truncation.
TEST(RunIdentity, ConstantImagesStayConstant) {
    for (DepthKind dk : kDepthKinds) {
        SCOPED_TRACE(testing::Message() << "depth " << dk.depthCode << " kind " << dk.kernelType);
        HostImage input(17, 12, 3, dk.depthCode);
        double const value = dk.depthCode == 2 ? 0.4 : std::floor(0.4 * FullScale(dk.depthCode));
        for (int y = 0; y < input.height; ++y)
            for (int x = 0; x < input.width; ++x)
                for (int c = 0; c < 3; ++c) input.Set(x, y, c, value);
        HostImage const output = RunFilter(input, Params(dk.kernelType, kMixedGains, 1.5f, 100.0f, false, false));
        double const expected = 1.5 * value;
        double const step = dk.depthCode == 2 ? 2e-6 : 1.0;
        for (int y = 0; y < input.height; ++y)
            for (int x = 0; x < input.width; ++x)
                for (int c = 0; c < 3; ++c) ASSERT_NEAR(output.Get(x, y, c), expected, step) << x << "," << y;
    }
}

// The mid-grey offset centres detail around grey: on a grey image with the
// base removed, luminance mode must give grey again, not a tint.
TEST(RunMidGrey, LuminanceModeOffsetsTheLuminanceOnly) {
    HostImage input(9, 7, 3, 0);
    for (int y = 0; y < input.height; ++y)
        for (int x = 0; x < input.width; ++x)
            for (int c = 0; c < 3; ++c) input.Set(x, y, c, 90);
    HostImage const output = RunFilter(input, Params(0, kUnitGains, 0.0f, 100.0f, true, true));
    // 0.5043137 * 255 = 128.6; the colour differences of grey stay zero.
    for (int y = 0; y < input.height; ++y)
        for (int x = 0; x < input.width; ++x)
            for (int c = 0; c < 3; ++c) ASSERT_EQ(output.Get(x, y, c), 128) << "plane " << c;
}

// 16-bit samples above the host's full scale are not valid for the host, so
// no result may exceed 32768; the saturation at 65535 of the conversion is
// not enough. 8-bit results saturate at 255 and floats keep their excess.
TEST(RunFullScale, ResultsStayWithinTheHostRange) {
    float const boost[5] = {3, 3, 3, 3, 3};
    for (int depth : {0, 1, 2}) {
        SCOPED_TRACE(depth);
        HostImage input = RandomImage(15, 11, 3, depth, 21);
        input.Set(3, 3, 0, depth == 1 ? 65535 : depth == 0 ? 255 : 1.0);  // above full scale for 16-bit
        HostImage const output = RunFilter(input, Params(0, boost, 1.8f, 100.0f, false, false));
        double highest = 0;
        for (int y = 0; y < input.height; ++y)
            for (int x = 0; x < input.width; ++x)
                for (int c = 0; c < 3; ++c) highest = std::max(highest, output.Get(x, y, c));
        if (depth == 2) {
            EXPECT_GT(highest, 1.5);
        } else {
            EXPECT_EQ(highest, depth == 0 ? 255 : 32768);
        }
    }
}

TEST(RunFullScale, SixteenBitInputAboveFullScaleIsWrittenAtFullScale) {
    HostImage input(5, 4, 1, 1);
    for (int y = 0; y < input.height; ++y)
        for (int x = 0; x < input.width; ++x) input.Set(x, y, 0, x == 2 ? 65535 : 32768);
    HostImage const output = RunFilter(input, Params(0, kMixedGains, 1.0f, 0.0f, false, false));
    for (int y = 0; y < input.height; ++y)
        for (int x = 0; x < input.width; ++x) EXPECT_EQ(output.Get(x, y, 0), 32768);
}

// A NaN intensity fails the "below 100 %" test: the result is written alone,
// unclamped, as at 100 %.
TEST(RunIntensity, NaNWritesTheResultAlone) {
    HostImage input = RandomImage(11, 9, 3, 1, 4);
    HostImage const full = RunFilter(input, Params(0, kMixedGains, 1.2f, 100.0f, true, false));
    HostImage const nan = RunFilter(input, Params(0, kMixedGains, 1.2f, std::nanf(""), true, false));
    EXPECT_EQ(nan.bytes, full.bytes);
}

// A kind that is neither à-trous nor recursive Gaussian runs the à-trous levels.
TEST(RunKernelType, UnknownKindsRunTheAtrousLevels) {
    HostImage input = StructuredImage(13, 11, 3, 1);
    HostImage const atrous = RunFilter(input, Params(0, kMixedGains, 0.8f, 100.0f, false, false));
    for (int kind : {2, -1, 7}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(RunFilter(input, Params(kind, kMixedGains, 0.8f, 100.0f, false, false)).bytes, atrous.bytes);
    }
    EXPECT_NE(RunFilter(input, Params(1, kMixedGains, 0.8f, 100.0f, false, false)).bytes, atrous.bytes);
}

TEST(RunKernelType, WrapperTreatsEveryKindButOneAsAtrous) {
    ZoImage source(9, 8, 1), atrous(9, 8, 1), other(9, 8, 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 9; ++x)
            reinterpret_cast<float*>(reinterpret_cast<char*>(source.pPlanes[0]) + y * source.pSteps[0])[x] =
                static_cast<float>((x * 7 + y * 3) % 5);
    Dravolimex_WrapperParams params{};
    params.source = &source;
    params.gains = kMixedGains;
    params.lowPassGain = 0.5f;
    params.target = &atrous;
    Dravolimex_Wrappwr(params);
    params.kernelType = static_cast<Kernel::KERNEL_TYPE>(3);
    params.target = &other;
    Dravolimex_Wrappwr(params);
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(std::memcmp(reinterpret_cast<char*>(atrous.pPlanes[0]) + y * atrous.pSteps[0],
                              reinterpret_cast<char*>(other.pPlanes[0]) + y * other.pSteps[0], 9 * sizeof(float)),
                  0);
}

// Any allocation of a run that fails (image planes, the filters' working
// planes, the band temporaries of the host bridge) must end the run with
// NO_MEMORY_ERROR and leave nothing allocated; a run that does not throw must
// have written the whole result. Four bands, so that temporaries come and go.
TEST(RunOutOfMemory, EveryFailedAllocationThrowsAndLeaksNothing) {
    struct Case {
        int kind, depthCode, width, height;
    } const cases[] = {{0, 0, 5, 201}, {0, 1, 5, 201}, {0, 2, 5, 201}, {1, 1, 6, 7}};
    for (Case c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " depth " << c.depthCode);
        HostImage input = RandomImage(c.width, c.height, 3, c.depthCode, 9);
        Equalizer_Params const params = Params(c.kind, kMixedGains, 0.8f, 70.0f, true, true);
        HostImage const expected = RunFilter(input, params);
        long const liveBefore = ippTestLiveBlocks();
        int failures = 0;
        for (int k = 1;; ++k) {
            HostImage output(c.width, c.height, 3, c.depthCode);
            PS_Database database = DatabaseFor(input, output);
            Equalizer_Params run = params;
            ippTestFailNthAllocation(k);
            bool threw = false;
            try {
                Dravolimex(database, run);
            } catch (NO_MEMORY_ERROR const&) {
                threw = true;
            }
            ippTestFailNthAllocation(0);
            ASSERT_EQ(ippTestLiveBlocks(), liveBefore) << "allocation " << k;
            if (!threw) {
                EXPECT_EQ(output.bytes, expected.bytes) << "allocation " << k << " failed without a trace";
                break;
            }
            ++failures;
        }
        EXPECT_GT(failures, 10);
    }
}

// Nothing to read or write, or samples of no known type: the run returns and
// touches no byte.
TEST(RunEmpty, NothingToDoLeavesTheOutputAlone) {
    struct Case {
        char const* name;
        int width, height, planes, depthCode;
    } const cases[] = {
        {"zero width", 0, 5, 3, 0}, {"zero height", 5, 0, 3, 1}, {"zero size", 0, 0, 3, 2},
        {"no planes", 5, 5, 0, 0},  {"unknown depth", 5, 5, 3, 3}, {"negative depth", 5, 5, 3, -1},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        HostImage input = RandomImage(5, 5, 3, 0, 8), output(5, 5, 3, 0);
        PS_Database database = DatabaseFor(input, output);
        database.width = c.width;
        database.height = c.height;
        database.planeCount = c.planes;
        database.depthCode = c.depthCode;
        Equalizer_Params params = Params(0, kUnitGains, 1.0f, 100.0f, true, false);
        EXPECT_NO_THROW(Dravolimex(database, params));
        for (std::uint8_t b : output.bytes) ASSERT_EQ(b, kGuardByte);
    }
}

// The run limits the plane count to three and turns luminance mode off where
// there is no colour to separate; both are written back into the records.
TEST(RunRecords, PlaneCountAndLuminanceSwitchWrittenBack) {
    HostImage input = RandomImage(6, 5, 3, 0, 1), output(6, 5, 3, 0);
    PS_Database database = DatabaseFor(input, output);
    database.planeCount = 4;
    Equalizer_Params params = Params(0, kUnitGains, 1.0f, 100.0f, true, false);
    Dravolimex(database, params);
    EXPECT_EQ(database.planeCount, 3);
    EXPECT_TRUE(params.luminanceOnly);

    HostImage grey = RandomImage(6, 5, 1, 0, 2), greyOut(6, 5, 1, 0);
    PS_Database greyDatabase = DatabaseFor(grey, greyOut);
    Dravolimex(greyDatabase, params);
    EXPECT_EQ(greyDatabase.planeCount, 1);
    EXPECT_FALSE(params.luminanceOnly);
}

}  // namespace
