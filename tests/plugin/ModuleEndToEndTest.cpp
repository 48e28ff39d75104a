// The module as a host loads it: an image filtered through PluginMain gives
// the same bytes as a direct call of the filter run on the same pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Dravolimex.h"
#include "PluginModule.h"
#include "ScriptKeys.h"
#include "TestHost.h"

namespace {

using testhost::DescriptorItem;
using testhost::HostImage;

// One row of the run table: each field goes both into the host's descriptor and into the direct
// call, so the two paths see the same settings.
struct EndToEndCase {
    const char* name;
    int width, height, planes, depth;
    VRect selection;  // empty: the whole image
    std::int32_t kernelKind;
    float gains[5];
    float lowPassGain;
    float intensity;
    bool luminosityMode;
    bool halfOffset;
    bool changesImage;  // unit gains rebuild the image as it was
};

// Lets the test framework name a failing case by its name field instead of dumping the struct's
// bytes.
void PrintTo(EndToEndCase const& c, std::ostream* os) { *os << c.name; }

// Smooth ramps with a fine checker, in the middle of each depth's range.
HostImage Picture(EndToEndCase const& c) {
    HostImage image(c.width, c.height, c.planes, c.depth);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            for (int p = 0; p < c.planes; ++p) {
                // The value is a ramp plus a checker of ±0.05 by the parity of x+y. For 40×30×3,
                // pixel (0,0,0) gives 0.2 + 0 − 0.05 = 0.15, and (39,29,2) gives about 0.2 +
                // 0.5·111/121 + 0.05 ≈ 0.71, so samples stay well inside the range.
                const double v = 0.2 + 0.5 * (x + 2 * y + 7 * p) / (c.width + 2 * c.height + 21) +
                                 (((x + y) & 1) ? 0.05 : -0.05);
                unsigned char* s = image.sample(x, y, p);
                if (c.depth == 8) {
                    *s = static_cast<unsigned char>(v * 255);
                } else if (c.depth == 16) {
                    // 16-bit samples are scaled by 32768, not 65535, so 0.15 becomes 4915.
                    const auto u = static_cast<std::uint16_t>(v * 32768);
                    std::memcpy(s, &u, 2);
                } else {
                    const auto f = static_cast<float>(v);
                    std::memcpy(s, &f, 4);
                }
            }
    return image;
}

class Module : public ::testing::TestWithParam<EndToEndCase> {};

TEST_P(Module, FiltersLikeADirectRun) {
    EndToEndCase const& c = GetParam();
    const HostImage original = Picture(c);
    // A selection is taken as empty when bottom is not below top, as in {0, 0, 0, 0}.
    const bool whole = c.selection.bottom <= c.selection.top;
    // VRect fields run top, left, bottom, right, so the whole image is {0, 0, height, width}.
    const VRect area = whole ? VRect{0, 0, c.height, c.width} : c.selection;

    // Loads the built module from its path and drives its entry point, rather than a PluginMain
    // linked into the test.
    testhost::PluginModule module(DRAVOLIMEX_MODULE_PATH);
    testhost::TestHost host(module.entry());
    host.setImage(original);
    host.setSelection(area);
    host.setDescriptor({DescriptorItem::OfInteger(keyKernelKind, c.kernelKind),
                        DescriptorItem::OfFloat(keyScale1, c.gains[0]), DescriptorItem::OfFloat(keyScale2, c.gains[1]),
                        DescriptorItem::OfFloat(keyScale3, c.gains[2]), DescriptorItem::OfFloat(keyScale4, c.gains[3]),
                        DescriptorItem::OfFloat(keyScale5, c.gains[4]), DescriptorItem::OfFloat(keyLowPassGain, c.lowPassGain),
                        DescriptorItem::OfFloat(keyIntensity, c.intensity),
                        DescriptorItem::OfBoolean(keyLuminosityMode, c.luminosityMode),
                        DescriptorItem::OfBoolean(keyHalfOffset, c.halfOffset)});
    ASSERT_EQ(host.runSession(), 0);
    // front() is only streamed when the check fails, so it is never called on an empty list.
    ASSERT_TRUE(host.violations().empty()) << host.violations().front();

    // The same pixels straight through the run, in the document's own rows.
    testhost::ImageBytes expected = original.bytes;
    const testhost::ImageBytes source = original.bytes;
    // Images of three or more planes filter the first three. Any further plane keeps its original
    // bytes in expected, so the host's copy must keep them too.
    const int filtered = c.planes >= 3 ? 3 : 1;
    // With rows of 144 bytes and 3-byte pixels, top 5 and left 7 give 5·144 + 7·3 = 741.
    const std::size_t offset = static_cast<std::size_t>(area.top) * original.rowBytes() +
                               static_cast<std::size_t>(area.left) * original.pixelBytes();
    // A separate source copy keeps the run's input apart from the output it writes into expected.
    // The last field codes depth 8, 16 and 32 as 0, 1 and 2.
    PS_Database database{const_cast<unsigned char*>(source.data()) + offset, expected.data() + offset, filtered,
                         static_cast<int>(original.rowBytes()), static_cast<int>(original.rowBytes()),
                         area.right - area.left, area.bottom - area.top, c.depth == 8 ? 0 : c.depth == 16 ? 1 : 2};
    // Kind 2 picks the Gaussian kernel and any other kind the à trous kernel. Luminosity mode is
    // passed only for three-plane runs.
    Equalizer_Params settings{c.kernelKind == 2 ? Kernel::GAUSSIAN : Kernel::ATROUS, c.gains, c.lowPassGain,
                              c.intensity, filtered == 3 && c.luminosityMode, c.halfOffset};
    Dravolimex(database, settings);

    // The whole buffer is compared, so bytes outside the selection must also match.
    EXPECT_EQ(host.image().bytes, expected);
    // The unit-gain case may give back its input, so only the other cases must differ from the
    // original.
    if (c.changesImage) {
        EXPECT_NE(host.image().bytes, original.bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Module,
    ::testing::Values(
        EndToEndCase{"Rgb8Defaults", 40, 30, 3, 8, {0, 0, 0, 0}, 0, {1, 1, 1, 1, 1}, 1, 75, true, false, false},
        EndToEndCase{"Rgb16Gaussian", 37, 29, 3, 16, {0, 0, 0, 0}, 2, {1.5f, 1.25f, 1, 0.8f, 1}, 1, 100, false, false, true},
        EndToEndCase{"Grey32Offset", 33, 21, 1, 32, {0, 0, 0, 0}, 1, {0.1f, 2, 1, 1, 0.5f}, 0.9f, 60, true, true, true},
        EndToEndCase{"Rgb8Selection", 48, 40, 3, 8, {5, 7, 31, 40}, 0, {2, 1.5f, 1, 1, 1}, 1, 100, true, false, true},
        EndToEndCase{"Grey16TallSelection", 20, 230, 1, 16, {3, 2, 228, 17}, 2, {1.3f, 1, 1, 1, 1}, 1.1f, 80, false, false, true}),
    [](auto const& info) { return std::string(info.param.name); });

}  // namespace
