// Test fixture: the test host driving PluginMain, linked with the recording
// stand-in of the filter run.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "FilterParameters.h"
#include "Globals.h"
#include "RecordingRun.h"
#include "ScriptKeys.h"
#include "TestHost.h"

class PluginTest : public ::testing::Test {
protected:
    PluginTest() : host(PluginMain) { recording::Reset(); }
    ~PluginTest() override { EXPECT_TRUE(host.violations().empty()) << host.violations().front(); }

    FilterParameters* params() { return host.parameters<FilterParameters>(); }

    // An image whose every sample differs, so that moved pixels show.
    static testhost::HostImage Pattern(int width, int height, int planes, int depth) {
        testhost::HostImage image(width, height, planes, depth);
        for (std::size_t i = 0; i < image.bytes.size(); ++i)
            image.bytes[i] = static_cast<unsigned char>(i * 7 + 3);
        if (depth == 32) {  // keep floats finite: small values in [0, 1)
            for (std::size_t i = 0; i < image.bytes.size() / 4; ++i) {
                const float v = static_cast<float>(i % 1000) / 1000.0f;
                std::memcpy(&image.bytes[4 * i], &v, 4);
            }
        }
        return image;
    }

    testhost::TestHost host;
};

// Bit patterns of doubles, for checks that must hold to the last bit.
inline std::uint64_t Bits(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}
