// Whole runs against the double-precision model of a run.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "Dravolimex.h"
#include "HostBuffers.h"
#include "ReferenceRun.h"

namespace {

using namespace test_support;

// How far a run may stray from the model, in units of full scale.
//
// À-trous levels: every step is one single-precision rounding (about 6e-8 of
// a value near 1); over the cascade, the five layers, gains up to 1.6 and
// the blend these add up to a few 1e-7 (2.4e-7 measured over these cases).
// 2e-6 leaves room for that and is still 0.07 of a 16-bit step, so a wrong
// tap, border, gain, offset or blend weight shows.
//
// Recursive Gaussian levels: the blur keeps its forward pass in float at up
// to 5e5 times the signal (sigma 128), and its edge step multiplies the
// rounding of the last three forward results by a matrix that grows to about
// 8e9 while the squared gain brings it down by 4e-12: what is left is up to
// about 1e-4 of full scale in the sigma 64 and 128 levels (1.3e-4 measured
// over these cases), which the model, free of that rounding, does not share.
// 5e-4 covers it; a wrong sigma or level order moves results by 1e-2 and more.
double ToleranceFor(int kernelType) { return kernelType == 1 ? 5e-4 : 2e-6; }

Equalizer_Params ParamsFor(RunSettings const& s) {
    Equalizer_Params params{};
    params.kernelType = static_cast<Kernel::KERNEL_TYPE>(s.kernelType);
    params.gains = s.gains.data();
    params.lowPassGain = s.lowPassGain;
    params.intensity = s.intensity;
    params.luminanceOnly = s.luminanceOnly;
    params.halfOffset = s.halfOffset;
    return params;
}

HostImage RunFilter(HostImage& input, RunSettings const& s) {
    HostImage output(input.width, input.height, input.planes, input.depthCode);
    PS_Database database = DatabaseFor(input, output);
    Equalizer_Params params = ParamsFor(s);
    Dravolimex(database, params);
    return output;
}

// Every sample must be what the model's value becomes when it is moved by
// at most the tolerance before truncation; 32-bit samples must lie within it.
void ExpectMatchesModel(HostImage const& input, HostImage const& output, RunSettings const& s) {
    std::vector<Plane> const model = ReferenceRun(input, s);
    double const slack = ToleranceFor(s.kernelType) * FullScale(input.depthCode);
    int failures = 0;
    for (int c = 0; c < input.planes; ++c)
        for (int y = 0; y < input.height; ++y)
            for (int x = 0; x < input.width; ++x) {
                double const v = model[c][y * input.width + x];
                double const got = output.Get(x, y, c);
                double const low = ToHostSample(v - slack, input.depthCode);
                double const high = ToHostSample(v + slack, input.depthCode);
                if (!(got >= low && got <= high) && failures++ < 5)
                    ADD_FAILURE() << "plane " << c << " (" << x << ", " << y << "): got " << got << ", model "
                                  << v << " allows " << low << " to " << high;
            }
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(output.GuardsIntact());
}

struct Case {
    char const* name;
    RunSettings settings;
};

Case const kCases[] = {
    // Gains above 1 push noise past full scale: 8-bit saturates, 16-bit stops
    // at 32768, 32-bit keeps the excess.
    {"boost", {0, {1.6f, 1.3f, 0.8f, 1.1f, 0.6f}, 1.0f, 100.0f, false, false}},
    {"luminance_blend", {0, {1.6f, 1.3f, 0.8f, 1.1f, 0.6f}, 0.9f, 75.0f, true, false}},
    // Base gain 0 leaves detail around zero; the offset centres it on mid-grey.
    {"luminance_detail_offset", {0, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, 0.0f, 100.0f, true, true}},
    {"detail_offset_blend", {0, {0.5f, 1.5f, 1.0f, 0.7f, 1.2f}, 0.0f, 60.0f, false, true}},
    // A negative intensity pushes away from the clamped result; nothing clamps the mix.
    {"extrapolate", {0, {1.6f, 1.3f, 0.8f, 1.1f, 0.6f}, 1.0f, -20.0f, true, false}},
};

struct Variant {
    int kernelType;
    int depthCode;
    bool structured;
};

class RunMatchesModel : public ::testing::TestWithParam<std::tuple<Case, Variant>> {};

TEST_P(RunMatchesModel, ThreePlanes) {
    Case const& c = std::get<0>(GetParam());
    Variant const& v = std::get<1>(GetParam());
    RunSettings s = c.settings;
    s.kernelType = v.kernelType;
    HostImage input = v.structured ? StructuredImage(23, 17, 3, v.depthCode) : RandomImage(23, 17, 3, v.depthCode, 7);
    HostImage const original = input;
    HostImage const output = RunFilter(input, s);
    ExpectMatchesModel(original, output, s);
    EXPECT_EQ(input.bytes, original.bytes) << "the input buffer must stay as it was";
}

TEST_P(RunMatchesModel, OnePlane) {
    Case const& c = std::get<0>(GetParam());
    Variant const& v = std::get<1>(GetParam());
    RunSettings s = c.settings;
    s.kernelType = v.kernelType;
    HostImage input = v.structured ? StructuredImage(19, 14, 1, v.depthCode) : RandomImage(19, 14, 1, v.depthCode, 3);
    HostImage const output = RunFilter(input, s);
    ExpectMatchesModel(input, output, s);
}

std::vector<Variant> AllVariants() {
    std::vector<Variant> variants;
    for (int kind : {0, 1})
        for (int depth : {0, 1, 2})
            for (bool structured : {false, true}) variants.push_back({kind, depth, structured});
    return variants;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, RunMatchesModel, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::ValuesIn(AllVariants())),
    [](::testing::TestParamInfo<std::tuple<Case, Variant>> const& info) {
        Variant const& v = std::get<1>(info.param);
        std::ostringstream name;
        name << std::get<0>(info.param).name << (v.kernelType ? "_gaussian" : "_atrous") << "_depth" << v.depthCode
             << (v.structured ? "_structured" : "_random");
        return name.str();
    });

// Two planes (no luminance form exists for them): each plane is equalised on
// its own, and nothing outside the two samples of a pixel is touched.
TEST(RunWithTwoPlanes, EachPlaneEqualisedAlone) {
    RunSettings const s{0, {1.6f, 1.3f, 0.8f, 1.1f, 0.6f}, 0.9f, 75.0f, true, true};
    for (int depth : {0, 1, 2}) {
        SCOPED_TRACE(depth);
        HostImage input = StructuredImage(11, 9, 2, depth);
        HostImage const output = RunFilter(input, s);
        RunSettings withoutLuminance = s;
        withoutLuminance.luminanceOnly = false;
        ExpectMatchesModel(input, output, withoutLuminance);
    }
}

}  // namespace
