/*
 * Builds the same 71 by 203 three-plane image on every build at 8, 16 or 32 bits per sample, and
 * pairs two settings lists with each depth to make six cases. RunCase loads the module, gives its
 * entry point to the test host, sets the image and the parsed settings before runSession, and
 * returns the image's bytes only after a zero result code and no recorded protocol violation.
 */
#include "SessionCases.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "PluginModule.h"
#include "SettingsKeys.h"
#include "TestHost.h"

namespace session {
namespace {

// Odd width, and enough rows for four bands with a short last tile.
constexpr std::int32_t kWidth = 71;
constexpr std::int32_t kHeight = 203;

// Gradients, a checkerboard and noise, made from integers only so that every
// build starts from the same samples: level 0..65535 per sample.
std::uint32_t Level(std::int32_t x, std::int32_t y, std::int32_t plane, std::uint32_t& seed)
{
    // The seed is passed by reference and shared across calls, so the noise depends on the order
    // in which samples are made: rows, then columns, then planes.
    seed = seed * 1664525u + 1013904223u;
    // The top 12 bits of the seed, 0..4095, shifted to centre on zero.
    const std::int32_t noise = static_cast<std::int32_t>(seed >> 20) - 2048;  // -2048..2047
    std::int32_t level = 0;
    switch (plane) {
    // Plane 0 ramps across x: x = 35 gives 35 * 65535 / 70 = 32767.
    case 0: level = x * 65535 / (kWidth - 1); break;
    case 1: level = y * 65535 / (kHeight - 1); break;
    // Squares of 8 by 8 samples alternate between the two levels.
    default: level = ((x / 8 + y / 8) % 2) ? 52000 : 12000; break;
    }
    level += noise;
    return static_cast<std::uint32_t>(level < 0 ? 0 : level > 65535 ? 65535 : level);
}

testhost::HostImage TestImage(int depth)
{
    testhost::HostImage image(kWidth, kHeight, 3, depth);
    // The seed is fixed, so every image made here, at any depth, starts from the same noise.
    std::uint32_t seed = 12345;
    for (std::int32_t y = 0; y < kHeight; ++y)
        for (std::int32_t x = 0; x < kWidth; ++x)
            for (std::int32_t p = 0; p < 3; ++p) {
                const std::uint32_t level = Level(x, y, p, seed);
                unsigned char* s = image.sample(x, y, p);
                if (depth == 8) {
                    *s = static_cast<unsigned char>(level >> 8);
                } else if (depth == 16) {
                    // Scaled to 0..32768: 65535 gives 32768 and 32767 gives 16383. The product
                    // stays below 2^32.
                    const auto v = static_cast<std::uint16_t>(level * 32768u / 65535u);
                    std::memcpy(s, &v, sizeof v);
                } else {
                    // Every level fits in a float's 24-bit significand and the divisor is a power
                    // of two, so nothing is rounded.
                    const float v = static_cast<float>(level) / 65536.0f;  // exact
                    std::memcpy(s, &v, sizeof v);
                }
            }
    return image;
}

const std::vector<std::string> kAtrous = {"KERN=1", "LmMo=true", "ScV1=1.6", "ScV2=1.3", "ScV3=0.8",
                                          "ScV4=1.1", "ScV5=0.9", "LPFF=1.05", "Ints=85", "Half=false"};
const std::vector<std::string> kGaussian = {"KERN=2", "LmMo=false", "ScV1=1.6", "ScV2=1.3", "ScV3=0.8",
                                            "ScV4=1.1", "ScV5=0.9", "LPFF=0.95", "Ints=100", "Half=true"};

}  // namespace

const std::vector<SessionCase>& Cases()
{
    // Built once, on the first call. The names are string literals, so each case's name pointer
    // stays valid for the whole program.
    static const std::vector<SessionCase> cases = {
        {"atrous-8", 8, kAtrous},     {"atrous-16", 16, kAtrous},     {"atrous-32", 32, kAtrous},
        {"gaussian-8", 8, kGaussian}, {"gaussian-16", 16, kGaussian}, {"gaussian-32", 32, kGaussian},
    };
    return cases;
}

std::vector<unsigned char> RunCase(const SessionCase& c, const std::string& modulePath)
{
    // Declared before the host, so the module is destroyed after the host, which holds its entry
    // point.
    testhost::PluginModule plugin(modulePath);
    testhost::TestHost host(plugin.entry());
    host.setImage(TestImage(c.depth));
    testhost::Descriptor settings;
    for (const std::string& s : c.settings) settings.push_back(testhost::ParseSetting(s));
    host.setDescriptor(settings);

    const std::int16_t result = host.runSession();
    if (result != 0) throw std::runtime_error(std::string(c.name) + ": result code " + std::to_string(result));
    // Checked only after a zero result. The first recorded violation is the one reported.
    if (!host.violations().empty())
        throw std::runtime_error(std::string(c.name) + ": the plug-in " + host.violations().front());
    return std::vector<unsigned char>(host.image().bytes.begin(), host.image().bytes.end());
}

}  // namespace session
