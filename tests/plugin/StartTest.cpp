// The start request: which planes and rectangle it asks for, what it hands
// the filter run, and how it ends when the host or the run fails.
#include <cmath>
#include <limits>
#include <new>
#include <utility>

#include "PluginHost.h"
#include "ZoImage.h"

namespace {

using testhost::HostImage;

// What the recording run makes of the document: every sample of the first
// `planes` planes inside `area` inverted, everything else as it was.
HostImage Inverted(HostImage image, VRect area, int planes) {
    // Walks area from top to bottom and left to right. VRect fields run top, left, bottom, right,
    // so VRect{0, 0, 7, 9} covers a 9-wide, 7-high image.
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            for (int p = 0; p < planes; ++p) {
                unsigned char* s = image.sample(x, y, p);
                // 32-bit samples are floats and become 1 - v, as in InvertSamples; 8- and 16-bit
                // samples have every byte complemented.
                if (image.depth == 32) {
                    float v;
                    std::memcpy(&v, s, 4);
                    v = 1.0f - v;
                    std::memcpy(s, &v, 4);
                } else {
                    for (std::size_t b = 0; b < image.sampleBytes(); ++b) s[b] = static_cast<unsigned char>(~s[b]);
                }
            }
    // image was taken by value, so the caller's original stays as it was.
    return image;
}

using Start = PluginTest;

TEST_F(Start, WholeImageSessionFiltersEveryPixelOnce) {
    // A 9 × 7 image with three 8-bit planes; no selection is set, so the run covers all of it.
    const HostImage original = Pattern(9, 7, 3, 8);
    host.setImage(original);
    EXPECT_EQ(host.runSession(), 0);

    // Exactly one run: the start must not split the image across several calls.
    ASSERT_EQ(recording::Runs().size(), 1u);
    PS_Database const& db = recording::Runs()[0].database;
    EXPECT_EQ(db.width, 9);
    EXPECT_EQ(db.height, 7);
    EXPECT_EQ(db.planeCount, 3);
    EXPECT_EQ(db.depthCode, 0);
    // The row step is 9 × 3 = 27 bytes plus the host's padding, so the run must use the host's
    // step, not width × planes.
    EXPECT_EQ(db.srcRowBytes, static_cast<int>(9 * 3 + host.rowPadding));
    EXPECT_EQ(db.dstRowBytes, static_cast<int>(9 * 3 + host.rowPadding));
    // One fetch means the whole rectangle came in a single round.
    EXPECT_EQ(host.fetchCount(), 1);
    EXPECT_EQ(host.image().bytes, Inverted(original, VRect{0, 0, 7, 9}, 3).bytes);
}

TEST_F(Start, ContinueEmptiesBothRectangles) {
    EXPECT_EQ(host.call(filterSelectorStart), 0);
    // After the start the input rectangle is still set; the continue must then zero every side of
    // both rectangles.
    EXPECT_EQ(host.inRect().bottom, 8);
    EXPECT_EQ(host.call(filterSelectorContinue), 0);
    for (VRect r : {host.inRect(), host.outRect()}) {
        EXPECT_EQ(r.top, 0);
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.bottom, 0);
        EXPECT_EQ(r.right, 0);
    }
}

struct PlanesCase {
    int planes;
    int filtered;  // planes handed to the run
    bool luminanceOnly;
};

void PrintTo(PlanesCase const& c, std::ostream* os) { *os << c.planes << " planes"; }

class Planes : public PluginTest, public ::testing::WithParamInterface<PlanesCase> {};

// Colour documents give their first three planes; two planes (grey with
// transparency) and one give the first only.
TEST_P(Planes, FirstOneOrThreeAreFiltered) {
    const HostImage original = Pattern(6, 5, GetParam().planes, 16);
    host.setImage(original);
    EXPECT_EQ(host.runSession(), 0);

    ASSERT_EQ(recording::Runs().size(), 1u);
    // Planes beyond the filtered ones must stay as they were, which Inverted below checks.
    EXPECT_EQ(recording::Runs()[0].database.planeCount, GetParam().filtered);
    EXPECT_EQ(recording::Runs()[0].settings.luminanceOnly, GetParam().luminanceOnly);
    // inLoPlane and inHiPlane are inclusive, so three planes give 0 to 2.
    EXPECT_EQ(host.filterRecord().inLoPlane, 0);
    EXPECT_EQ(host.filterRecord().inHiPlane, GetParam().filtered - 1);
    EXPECT_EQ(host.image().bytes, Inverted(original, VRect{0, 0, 5, 6}, GetParam().filtered).bytes);
}

// Under the default luminosity setting, luminanceOnly follows the filtered count: true with three
// planes, false with one.
INSTANTIATE_TEST_SUITE_P(Counts, Planes,
                         ::testing::Values(PlanesCase{1, 1, false}, PlanesCase{2, 1, false}, PlanesCase{3, 3, true},
                                           PlanesCase{4, 3, true}));

TEST_F(Start, DocumentWithoutPlanesIsRefused) {
    host.setImage(HostImage(4, 4, 0, 8));
    EXPECT_EQ(host.call(filterSelectorStart), filterBadParameters);
    EXPECT_EQ(host.fetchCount(), 0);
    EXPECT_TRUE(recording::Runs().empty());
    EXPECT_FALSE(host.globalsLocked());
}

struct DepthCase {
    int depth;
    int depthCode;
};

void PrintTo(DepthCase const& c, std::ostream* os) { *os << c.depth << " bits"; }

class Depths : public PluginTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(Depths, SampleDepthSelectsTheRunsDepthCode) {
    const HostImage original = Pattern(5, 4, 3, GetParam().depth);
    host.setImage(original);
    EXPECT_EQ(host.runSession(), 0);
    ASSERT_EQ(recording::Runs().size(), 1u);
    EXPECT_EQ(recording::Runs()[0].database.depthCode, GetParam().depthCode);
    EXPECT_EQ(host.image().bytes, Inverted(original, VRect{0, 0, 4, 5}, 3).bytes);
}

// 8, 16 and 32 bits map to depth codes 0, 1 and 2, which InvertSamples reads as 1-, 2- and 4-byte
// samples.
INSTANTIATE_TEST_SUITE_P(Depths, Depths, ::testing::Values(DepthCase{8, 0}, DepthCase{16, 1}, DepthCase{32, 2}));

class UnsupportedDepth : public PluginTest, public ::testing::WithParamInterface<int> {};

// Refused before any rectangle is set or buffer requested.
TEST_P(UnsupportedDepth, IsRefusedAsBadMode) {
    const HostImage original = Pattern(4, 4, 3, 8);
    host.setImage(original);
    // Set after setImage, so the pixels stay 8-bit while the record claims an unsupported depth.
    host.filterRecord().depth = GetParam();
    EXPECT_EQ(host.call(filterSelectorStart), filterBadMode);
    EXPECT_EQ(host.fetchCount(), 0);
    // A bottom of 0 shows that no input rectangle was ever set.
    EXPECT_EQ(host.inRect().bottom, 0);
    EXPECT_TRUE(recording::Runs().empty());
    EXPECT_EQ(host.image().bytes, original.bytes);
}

// None of 1, 0, 24 or -8 is among the accepted 8, 16 and 32.
INSTANTIATE_TEST_SUITE_P(Depths, UnsupportedDepth, ::testing::Values(1, 0, 24, -8));

// The host's buffers cover the selection only: the run must be sized by it.
TEST_F(Start, SelectionFiltersOnlyItsOwnPixels) {
    const HostImage original = Pattern(20, 15, 3, 8);
    host.setImage(original);
    // Top 3, left 5, bottom 11, right 17: 12 columns by 8 rows.
    const VRect selection{3, 5, 11, 17};
    host.setSelection(selection);
    EXPECT_EQ(host.runSession(), 0);

    ASSERT_EQ(recording::Runs().size(), 1u);
    // The run is sized from the selection, not from the document's 20 × 15.
    EXPECT_EQ(recording::Runs()[0].database.width, 12);
    EXPECT_EQ(recording::Runs()[0].database.height, 8);
    EXPECT_EQ(host.image().bytes, Inverted(original, selection, 3).bytes);
}

// A host that reuses its buffers, or serves the document's rows as the
// input, still serves the document's current pixels in every round: a
// second session on the first one's buffers undoes it.
class ServedBuffers : public PluginTest, public ::testing::WithParamInterface<std::pair<bool, bool>> {};

TEST_P(ServedBuffers, HoldTheCurrentPixels) {
    host.freshBuffers = GetParam().first;
    host.copyInput = GetParam().second;
    // First the whole 20 × 15 image, then a selection inside it.
    for (VRect area : {VRect{0, 0, 15, 20}, VRect{3, 5, 11, 17}}) {
        const HostImage original = Pattern(20, 15, 3, 16);
        host.setImage(original);
        host.setSelection(area);
        EXPECT_EQ(host.runSession(), 0);
        EXPECT_EQ(host.image().bytes, Inverted(original, area, 3).bytes);
        // Inversion undoes itself, so a second session on the current pixels must restore the
        // original; stale pixels from the first round would not.
        EXPECT_EQ(host.runSession(), 0);
        EXPECT_EQ(host.image().bytes, original.bytes);
    }
}

// The pairs are (freshBuffers, copyInput).
INSTANTIATE_TEST_SUITE_P(Ways, ServedBuffers,
                         ::testing::Values(std::make_pair(false, true), std::make_pair(true, false),
                                           std::make_pair(false, false)));

TEST_F(Start, LargeDocumentsUseThe32BitRectangles) {
    const HostImage original = Pattern(20, 15, 1, 16);
    host.setImage(original);
    const VRect selection{2, 1, 14, 9};
    host.setSelection(selection);
    host.setUse32BitCoordinates(true);
    // A zero 16-bit rectangle, so reading it instead of the 32-bit one would filter nothing and
    // fail the comparison.
    host.filterRecord().filterRect = Rect16{0, 0, 0, 0};  // only the 32-bit fields are meaningful
    EXPECT_EQ(host.runSession(), 0);
    EXPECT_EQ(host.image().bytes, Inverted(original, selection, 1).bytes);
}

TEST_F(Start, EmptySelectionSucceedsWithoutFiltering) {
    const HostImage original = Pattern(8, 8, 3, 8);
    host.setImage(original);
    // Top equals bottom at 4, so the selection has zero height.
    host.setSelection(VRect{4, 2, 4, 6});
    EXPECT_EQ(host.runSession(), 0);
    EXPECT_EQ(host.fetchCount(), 0);
    EXPECT_TRUE(recording::Runs().empty());
    EXPECT_EQ(host.image().bytes, original.bytes);
    // The finish still runs and closes its writer even though nothing was filtered.
    EXPECT_TRUE(host.writerClosed());
}

struct KernelCase {
    std::int32_t kernelKind;
    Kernel::KERNEL_TYPE kernelType;
};

void PrintTo(KernelCase const& c, std::ostream* os) { *os << "kernelKind " << c.kernelKind; }

class KernelKinds : public PluginTest, public ::testing::WithParamInterface<KernelCase> {};

// Only 2 names the recursive Gaussian levels; the record keeps its value.
TEST_P(KernelKinds, SelectTheDecomposition) {
    host.setDescriptor({testhost::DescriptorItem::OfInteger(keyKernelKind, GetParam().kernelKind)});
    EXPECT_EQ(host.runSession(), 0);
    ASSERT_EQ(recording::Runs().size(), 1u);
    EXPECT_EQ(recording::Runs()[0].settings.kernelType, GetParam().kernelType);
    EXPECT_EQ(params()->kernelKind, GetParam().kernelKind);
}

// Kinds 0, 1, 3 and -1 all fall back to ATROUS.
INSTANTIATE_TEST_SUITE_P(Kinds, KernelKinds,
                         ::testing::Values(KernelCase{0, Kernel::ATROUS}, KernelCase{1, Kernel::ATROUS},
                                           KernelCase{2, Kernel::GAUSSIAN}, KernelCase{3, Kernel::ATROUS},
                                           KernelCase{-1, Kernel::ATROUS}));

TEST_F(Start, SettingsReachTheRunInSinglePrecision) {
    EXPECT_EQ(host.call(filterSelectorPrepare), 0);
    FilterParameters* p = params();
    // Values that are inexact in float, such as 0.1 and 1/3, must reach the run as the nearest
    // float.
    p->scale1 = 0.1;
    p->scale2 = -3.0;
    p->scale3 = 1e-3;
    p->scale4 = 2.0;
    p->scale5 = 1.0 / 3.0;
    p->lowPassGain = 0.7;
    p->intensity = 33.3;
    // Nonzero integers other than 1 still count as true for luminanceOnly and halfOffset.
    p->luminosityMode = 5;
    p->halfOffset = 2;
    EXPECT_EQ(host.call(filterSelectorStart), 0);

    ASSERT_EQ(recording::Runs().size(), 1u);
    recording::Run const& run = recording::Runs()[0];
    const float expected[5] = {0.1f, -3.0f, 1e-3f, 2.0f, 1.0f / 3.0f};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(run.gains[i], expected[i]) << "gain " << i;
    EXPECT_EQ(run.settings.lowPassGain, 0.7f);
    EXPECT_EQ(run.settings.intensity, 33.3f);
    EXPECT_TRUE(run.settings.luminanceOnly);
    EXPECT_TRUE(run.settings.halfOffset);
}

// A stored record is taken as it is: values past float's range reach the run
// as infinities of their sign, NaN as NaN, the largest floats as they are.
TEST_F(Start, StoredValuesBeyondFloatReachTheRunAsInfinite) {
    EXPECT_EQ(host.call(filterSelectorPrepare), 0);
    FilterParameters* p = params();
    p->scale1 = 1e300;
    p->scale2 = -std::numeric_limits<double>::max();
    p->scale3 = 0x1.ffffffp127;           // halfway to 2^128: rounds to infinity
    p->scale4 = -0x1.fffffefffffffp127;   // just below halfway: the largest float
    p->scale5 = std::numeric_limits<double>::quiet_NaN();
    p->lowPassGain = -std::numeric_limits<double>::infinity();
    // 1e39 is above the largest float, about 3.4e38, so it reaches the run as infinity.
    p->intensity = 1e39;
    EXPECT_EQ(host.call(filterSelectorStart), 0);

    ASSERT_EQ(recording::Runs().size(), 1u);
    recording::Run const& run = recording::Runs()[0];
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(run.gains[0], inf);
    EXPECT_EQ(run.gains[1], -inf);
    EXPECT_EQ(run.gains[2], inf);
    // -0x1.fffffefffffffp127 lies just short of halfway, so it rounds to the negative largest
    // float, not to infinity.
    EXPECT_EQ(run.gains[3], -std::numeric_limits<float>::max());
    EXPECT_TRUE(std::isnan(run.gains[4]));
    EXPECT_EQ(run.settings.lowPassGain, -inf);
    EXPECT_EQ(run.settings.intensity, inf);
    // The conversion happens only on the way to the run.
    EXPECT_EQ(params()->scale1, 1e300);  // the record keeps what it held
}

class FetchFails : public PluginTest, public ::testing::WithParamInterface<OSErr> {};

TEST_P(FetchFails, StartEndsWithTheHostsStatus) {
    const HostImage original = Pattern(4, 4, 3, 8);
    host.setImage(original);
    // The host returns this status from its buffer fetch, and the start passes it on as its
    // result, positive values included.
    host.failures.fetchStatus = GetParam();
    EXPECT_EQ(host.call(filterSelectorStart), GetParam());
    EXPECT_TRUE(recording::Runs().empty());
    // The globals are released even when the fetch fails.
    EXPECT_FALSE(host.globalsLocked());
}

INSTANTIATE_TEST_SUITE_P(Statuses, FetchFails, ::testing::Values<OSErr>(-1, -108, 1, -30100));

TEST_F(Start, NullBuffersGiveOutOfMemory) {
    // Null buffers are turned into memFullErr before the run is reached.
    host.failures.fetchDeliversNull = true;
    EXPECT_EQ(host.call(filterSelectorStart), memFullErr);
    EXPECT_TRUE(recording::Runs().empty());
    EXPECT_FALSE(host.globalsLocked());
}

TEST_F(Start, OutOfMemoryInsideTheRunGivesMinus108AndStaysLocked) {
    // NO_MEMORY_ERROR thrown from the run maps to memFullErr, but the globals are left locked.
    recording::Behaviour() = [](PS_Database&, Equalizer_Params&) { throw NO_MEMORY_ERROR(); };
    EXPECT_EQ(host.call(filterSelectorStart), memFullErr);
    EXPECT_TRUE(host.globalsLocked());
    // The next call locks the globals again and goes on.
    recording::Behaviour() = recording::InvertSamples;
    EXPECT_EQ(host.call(filterSelectorStart), 0);
    EXPECT_FALSE(host.globalsLocked());
}

TEST_F(Start, AllocatorFailureInsideTheRunGivesMinusOne) {
    recording::Behaviour() = [](PS_Database&, Equalizer_Params&) { throw std::bad_alloc(); };
    // std::bad_alloc maps to -1, not memFullErr, and also leaves the globals locked.
    EXPECT_EQ(host.call(filterSelectorStart), -1);
    EXPECT_TRUE(host.globalsLocked());
}

TEST_F(Start, ImageLibraryStatusInsideTheRunGivesMinusOne) {
    // An Intel IPP status thrown as a bare value also gives -1.
    recording::Behaviour() = [](PS_Database&, Equalizer_Params&) { throw ippStsSizeErr; };
    EXPECT_EQ(host.call(filterSelectorStart), -1);
}

}  // namespace
