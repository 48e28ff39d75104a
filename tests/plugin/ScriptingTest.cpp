// The settings' exchange with the host's scripting: what a start reads,
// what a finish writes, and a recorded run replayed.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "PluginHost.h"

namespace {

using testhost::Descriptor;
using testhost::DescriptorItem;

// The double nearest to the float nearest to 0.1, worked by hand:
// 0.1f = 0x3DCCCCCD = 13421773 / 2^27 = 0.100000001490116119384765625.
constexpr std::uint64_t kTenthThroughFloat = 0x3FB99999A0000000u;

using Scripting = PluginTest;

// Every key, each with a value other than its default.
Descriptor EveryKey(double intensity) {
    // Each value differs from the default the finish writes (luminosity true, half offset false,
    // kernel 0, intensity 75, floats 1), so a key that is not read shows as a mismatch.
    return {DescriptorItem::OfBoolean(keyLuminosityMode, false), DescriptorItem::OfFloat(keyScale1, 1.5),
            DescriptorItem::OfFloat(keyScale2, 2.5),             DescriptorItem::OfFloat(keyScale3, -0.5),
            DescriptorItem::OfFloat(keyScale4, 4.0),             DescriptorItem::OfFloat(keyScale5, 0.25),
            DescriptorItem::OfInteger(keyKernelKind, 2),         DescriptorItem::OfBoolean(keyHalfOffset, true),
            DescriptorItem::OfFloat(keyLowPassGain, 0.5),        DescriptorItem::OfFloat(keyIntensity, intensity)};
}

// Booleans land in the record as 0 or 1. Every float here is exact in single precision, so plain
// equality holds.
void ExpectEveryKeyRead(FilterParameters const& p, double intensity) {
    EXPECT_EQ(p.luminosityMode, 0);
    EXPECT_EQ(p.scale1, 1.5);
    EXPECT_EQ(p.scale2, 2.5);
    EXPECT_EQ(p.scale3, -0.5);
    EXPECT_EQ(p.scale4, 4.0);
    EXPECT_EQ(p.scale5, 0.25);
    EXPECT_EQ(p.kernelKind, 2);
    EXPECT_EQ(p.halfOffset, 1);
    EXPECT_EQ(p.lowPassGain, 0.5);
    EXPECT_EQ(p.intensity, intensity);
}

TEST_F(Scripting, SingleKeyChangesOnlyItsField) {
    // The prepare creates the record, which gives a baseline to compare the whole block against
    // byte by byte.
    EXPECT_EQ(host.call(filterSelectorPrepare), 0);
    const FilterParameters before = *params();
    host.setDescriptor({DescriptorItem::OfFloat(keyIntensity, 50.0)});
    EXPECT_EQ(host.call(filterSelectorStart), 0);  // the missing keys' close status is ignored

    FilterParameters expected = before;
    expected.intensity = 50.0;
    // The start also clears showDialog here, the one other field expected to change.
    expected.showDialog = 0;
    // memcmp over the whole struct also catches changes to fields the test doesn't name, padding
    // bytes included.
    EXPECT_EQ(std::memcmp(params(), &expected, sizeof expected), 0);
    ASSERT_EQ(recording::Runs().size(), 1u);
    // The run receives intensity as a float; 50 is exact in both precisions.
    EXPECT_EQ(recording::Runs()[0].settings.intensity, 50.0f);
}

TEST_F(Scripting, ReaderIsGivenEveryKeyThenZero) {
    host.setDescriptor({});
    // An empty descriptor still makes the start open a reader and hand it every key.
    EXPECT_EQ(host.call(filterSelectorStart), 0);
    // Ten key codes followed by the zero that ends the list, compared as the exact sequence the
    // host saw.
    const std::vector<DescriptorKeyID> expected = {0x4C6D4D6F, 0x53635631, 0x53635632, 0x53635633,
                                                   0x53635634, 0x53635635, 0x4B45524E, 0x48616C66,
                                                   0x4C504646, 0x496E7473, 0};
    EXPECT_EQ(host.keyListSeen(), expected);
    EXPECT_EQ(host.scriptingBlock().descriptor, nullptr);  // consumed and released
}

TEST_F(Scripting, FloatsAreKeptInSinglePrecisionAndWrittenBackSo) {
    // 0.1 has no exact binary form. The record must hold the float nearest to 0.1 widened to
    // double, not the double 0.1, and the finish must write that same value.
    host.setDescriptor({DescriptorItem::OfFloat(keyScale1, 0.1)});
    EXPECT_EQ(host.runSession(), 0);
    EXPECT_EQ(Bits(params()->scale1), kTenthThroughFloat);
    // The finish writes ten items; in its order, index 4 is scale1 (see
    // FinishWritesTheDefaultsInItsOrder).
    ASSERT_EQ(host.written().size(), 10u);
    EXPECT_EQ(host.written()[4].key, keyScale1);
    EXPECT_EQ(Bits(host.written()[4].real), kTenthThroughFloat);
}

TEST_F(Scripting, EveryKeyIsReadIntoItsField) {
    host.setDescriptor(EveryKey(100.0));
    EXPECT_EQ(host.call(filterSelectorStart), 0);
    ExpectEveryKeyRead(*params(), 100.0);
}

TEST_F(Scripting, UnknownKeysAreIgnoredAndARepeatedKeyTakesItsLastValue) {
    EXPECT_EQ(host.call(filterSelectorPrepare), 0);
    const FilterParameters before = *params();
    // The first item's key is none of the ten, so it must be skipped. scale2 appears twice, and
    // the later 5 must overwrite 3.
    host.setDescriptor({DescriptorItem::OfFloat(FourCharCode("Intn"), 10.0),
                        DescriptorItem::OfFloat(keyScale2, 3.0), DescriptorItem::OfFloat(keyScale2, 5.0)});
    EXPECT_EQ(host.call(filterSelectorStart), 0);
    FilterParameters expected = before;
    expected.scale2 = 5.0;
    expected.showDialog = 0;
    EXPECT_EQ(std::memcmp(params(), &expected, sizeof expected), 0);
}

// A read that reports an error delivers nothing the record keeps.
TEST_F(Scripting, FailedReadsLeaveTheirFieldsUnchanged) {
    // The prepare creates the record whose fields must survive the failed reads.
    EXPECT_EQ(host.call(filterSelectorPrepare), 0);
    const FilterParameters before = *params();
    Descriptor items = {DescriptorItem::OfBoolean(keyLuminosityMode, false), DescriptorItem::OfInteger(keyKernelKind, 2),
                        DescriptorItem::OfFloat(keyIntensity, 10.0), DescriptorItem::OfFloat(keyScale4, 8.0)};
    // Every item so far reports a failed read, covering the boolean, integer and float readers.
    for (DescriptorItem& item : items) item.readFails = true;
    // This item is added after the loop, so its read succeeds and proves that reading goes on past
    // failures.
    items.push_back(DescriptorItem::OfFloat(keyScale5, 9.0));
    host.setDescriptor(items);
    EXPECT_EQ(host.call(filterSelectorStart), 0);

    FilterParameters expected = before;
    expected.scale5 = 9.0;
    expected.showDialog = 0;
    EXPECT_EQ(std::memcmp(params(), &expected, sizeof expected), 0);
}

TEST_F(Scripting, FinishWritesTheDefaultsInItsOrder) {
    EXPECT_EQ(host.runSession(), 0);
    const Descriptor& w = host.written();
    ASSERT_EQ(w.size(), 10u);
    const DescriptorKeyID keys[10] = {keyLuminosityMode, keyHalfOffset, keyKernelKind, keyIntensity, keyScale1,
                                      keyScale2,         keyScale3,     keyScale4,     keyScale5,    keyLowPassGain};
    const DescType types[10] = {typeBoolean, typeBoolean, typeInteger, typeFloat, typeFloat,
                                typeFloat,   typeFloat,   typeFloat,   typeFloat, typeFloat};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(w[i].key, keys[i]) << "item " << i;
        EXPECT_EQ(w[i].type, types[i]) << "item " << i;
    }
    // The defaults are luminosity mode on, half offset off, kernel kind 0, intensity 75 and every
    // other float 1.
    EXPECT_EQ(w[0].boolean, 1);
    EXPECT_EQ(w[1].boolean, 0);
    EXPECT_EQ(w[2].integer, 0);
    EXPECT_EQ(w[3].real, 75.0);
    for (int i = 4; i < 10; ++i) EXPECT_EQ(w[i].real, 1.0) << "item " << i;

    // The host keeps what was written as the scripting block's descriptor.
    EXPECT_EQ(host.descriptorItems().size(), 10u);
    EXPECT_EQ(host.scriptingBlock().recordMode, 0);
}

TEST_F(Scripting, UncheckedKernelKindsAreWrittenBackUnchanged) {
    // 3 and -1 are not kinds the run distinguishes (only 2 selects Gaussian), yet the record and
    // the finish keep them as given.
    for (std::int32_t kind : {3, -1}) {
        host.setDescriptor({DescriptorItem::OfInteger(keyKernelKind, kind)});
        EXPECT_EQ(host.runSession(), 0);
        ASSERT_EQ(host.written().size(), 10u);
        EXPECT_EQ(host.written()[2].integer, kind);
    }
}

// A recorded run replayed into a fresh plug-in instance reproduces the record.
TEST_F(Scripting, RecordedFinishReplaysIntoTheSameRecord) {
    // Mixes a float that is inexact in single precision with exact ones, an integer and both
    // booleans.
    host.setDescriptor({DescriptorItem::OfFloat(keyScale1, 0.1), DescriptorItem::OfFloat(keyScale3, 2.75),
                        DescriptorItem::OfInteger(keyKernelKind, 2), DescriptorItem::OfBoolean(keyHalfOffset, true),
                        DescriptorItem::OfBoolean(keyLuminosityMode, false), DescriptorItem::OfFloat(keyIntensity, 40.0)});
    EXPECT_EQ(host.runSession(), 0);
    const FilterParameters recorded = *params();
    // Taken by value, so the script outlives any later change in the first host.
    const Descriptor script = host.descriptorItems();

    // A separate host that is handed only the recorded script.
    testhost::TestHost replay(PluginMain);
    replay.setDescriptor(script);
    EXPECT_EQ(replay.runSession(false), 0);
    FilterParameters const& replayed = *replay.parameters<FilterParameters>();
    FilterParameters expected = recorded;
    expected.showDialog = replayed.showDialog;  // never defaulted; play mode decides it
    EXPECT_EQ(std::memcmp(&replayed, &expected, sizeof expected), 0);
    EXPECT_TRUE(replay.violations().empty());
}

TEST_F(Scripting, HostWithoutScriptingLeavesTheRecordAndWritesNothing) {
    // With scripting off, the start must not read the descriptor set below, and the finish must
    // not open a writer.
    host.failures.noScripting = true;
    EXPECT_EQ(host.call(filterSelectorParameters), 0);
    const FilterParameters before = *params();
    host.setDescriptor({DescriptorItem::OfFloat(keyIntensity, 50.0)});
    EXPECT_EQ(host.call(filterSelectorStart), 0);
    EXPECT_EQ(host.call(filterSelectorFinish), 0);
    EXPECT_EQ(std::memcmp(params(), &before, sizeof before), 0);
    // The parameters selector left showDialog at 1, and without scripting the start keeps it.
    EXPECT_EQ(params()->showDialog, 1);
    EXPECT_TRUE(host.written().empty());
    EXPECT_FALSE(host.writerClosed());
}

// playMode is what the host reports, withReader says whether a reader can open, and showDialog is
// the flag expected after the start.
struct PlayCase {
    std::int16_t playMode;
    bool withReader;
    std::uint8_t showDialog;
};

// gtest uses this to name a case in its messages.
void PrintTo(PlayCase const& c, std::ostream* os) {
    *os << "play mode " << c.playMode << (c.withReader ? " with reader" : " without reader");
}

class PlayMode : public PluginTest, public ::testing::WithParamInterface<PlayCase> {};

TEST_P(PlayMode, DecidesTheDialogFlag) {
    EXPECT_EQ(host.call(filterSelectorParameters), 0);  // showDialog 1
    host.setPlayMode(GetParam().playMode);
    if (GetParam().withReader)
        host.setDescriptor({DescriptorItem::OfFloat(keyIntensity, 60.0)});
    else
        host.failures.readerOpenFails = true;
    EXPECT_EQ(host.call(filterSelectorStart), 0);
    EXPECT_EQ(params()->showDialog, GetParam().showDialog);
}

// Only play mode 1 keeps the dialog, with or without a reader. Modes 0, 2 and 3 clear it, and so
// does mode 0 when the reader fails to open.
INSTANTIATE_TEST_SUITE_P(Modes, PlayMode,
                         ::testing::Values(PlayCase{1, true, 1}, PlayCase{0, true, 0}, PlayCase{2, true, 0},
                                           PlayCase{3, true, 0}, PlayCase{1, false, 1}, PlayCase{0, false, 0}));

struct CloseCase {
    OSErr status;
    // Whether the start goes on to fetch and filter.
    bool runs;
};

void PrintTo(CloseCase const& c, std::ostream* os) { *os << "close status " << c.status; }

class ReaderClose : public PluginTest, public ::testing::WithParamInterface<CloseCase> {};

// A missing parameter is normal; any other close status stops the start
// before a rectangle is set, and the values read stay in the record.
TEST_P(ReaderClose, StatusDecidesWhetherTheRunGoesOn) {
    // A 5 × 5 image with three 8-bit planes; a start that stops must leave it untouched.
    const testhost::HostImage original = Pattern(5, 5, 3, 8);
    host.setImage(original);
    host.setDescriptor({DescriptorItem::OfFloat(keyIntensity, 20.0)});
    // The host returns readerCloseStatus from closing the reader in place of its own status.
    host.failures.overrideReaderClose = true;
    host.failures.readerCloseStatus = GetParam().status;

    // A status that stops the start becomes the start's own result, unchanged.
    EXPECT_EQ(host.call(filterSelectorStart), GetParam().runs ? 0 : GetParam().status);
    EXPECT_FALSE(host.globalsLocked());
    EXPECT_EQ(params()->intensity, 20.0);
    EXPECT_EQ(recording::Runs().size(), GetParam().runs ? 1u : 0u);
    // 1 means the host's buffers were fetched once for the run; 0 means they were never fetched.
    EXPECT_EQ(host.fetchCount(), GetParam().runs ? 1 : 0);
    if (!GetParam().runs) {
        // A bottom of 0 shows that no input rectangle was requested, and the image is untouched.
        EXPECT_EQ(host.inRect().bottom, 0);
        EXPECT_EQ(host.image().bytes, original.bytes);
    }
}

// Only 0 and -1715 let the run go on; every other status, negative or positive, stops it.
INSTANTIATE_TEST_SUITE_P(Statuses, ReaderClose,
                         ::testing::Values(CloseCase{0, true}, CloseCase{-1715, true}, CloseCase{-1, false},
                                           CloseCase{-1716, false}, CloseCase{-108, false}, CloseCase{7, false}));

// The record cannot be made while the globals are initialised by a finish.
TEST_F(Scripting, FinishWithoutARecordWritesNothing) {
    host.failures.failNewHandle = {2};
    // The failed allocation is returned as memFullErr, no parameter handle is left behind and no
    // writer is ever closed.
    EXPECT_EQ(host.call(filterSelectorFinish), memFullErr);
    EXPECT_EQ(host.parameterHandle(), nullptr);
    EXPECT_FALSE(host.writerClosed());
    EXPECT_FALSE(host.globalsLocked());
}

// Floats from the host that single precision cannot hold. A finite value
// whose nearest float would be infinite is refused as the host program
// refuses it: the field keeps its value and the finish writes that back.
// One that rounds down to the largest float is taken as that float;
// infinities and NaN are values a float holds, and are taken as they are.
struct RangeCase {
    const char* name;
    // The one float key the case sets; the other fields keep their defaults and are not checked.
    DescriptorKeyID key;
    double value;
    double expected;  // what the record holds and the finish writes back
};

void PrintTo(RangeCase const& c, std::ostream* os) { *os << c.name; }

class FloatRange : public PluginTest, public ::testing::WithParamInterface<RangeCase> {};

// Returns the first written item with the key. A missing key records a failure and returns 0.0,
// which then also fails the comparison unless 0 was expected.
double WrittenFloat(Descriptor const& written, DescriptorKeyID key) {
    for (DescriptorItem const& item : written)
        if (item.key == key) return item.real;
    ADD_FAILURE() << "key not written";
    return 0.0;
}

TEST_P(FloatRange, ValueBeyondFloatKeepsTheFieldAndOthersTakeTheNearestFloat) {
    host.setDescriptor({DescriptorItem::OfFloat(GetParam().key, GetParam().value)});
    EXPECT_EQ(host.runSession(), 0);
    const double expected = GetParam().expected;
    // Fields are paired by index with the keys below; only the pair matching the case's key is
    // checked.
    double const* fields[] = {&params()->scale1, &params()->scale2, &params()->scale3, &params()->scale4,
                              &params()->scale5, &params()->lowPassGain, &params()->intensity};
    const DescriptorKeyID keys[] = {keyScale1, keyScale2, keyScale3, keyScale4, keyScale5, keyLowPassGain, keyIntensity};
    for (int i = 0; i < 7; ++i) {
        if (keys[i] != GetParam().key) continue;
        // NaN never compares equal and its payload bits need not survive, so the check is only
        // whether the value is NaN.
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(*fields[i]));
            EXPECT_TRUE(std::isnan(WrittenFloat(host.written(), keys[i])));
        } else {
            // Comparing bits tells 0.0 from -0.0 and demands the exact value, not a close one.
            EXPECT_EQ(Bits(*fields[i]), Bits(expected)) << *fields[i];
            EXPECT_EQ(Bits(WrittenFloat(host.written(), keys[i])), Bits(expected));
        }
    }
}

// 2^128 - 2^103 lies halfway between the largest float, (2 - 2^-23) * 2^127,
// and 2^128, past which a float cannot go: it and everything above round to
// infinity; the double just below it rounds to the largest float.
constexpr double kHalfwayToInfinity = 0x1.ffffffp127;
// (2 - 2^-23) · 2^127, printed as about 3.4028235e38.
constexpr double kLargestFloat = 0x1.fffffep127;

// A refused case expects the field's default, 75 for intensity and 1 for the other floats.
// -3.4028235e38 is finite and within half a step of the largest float, so it becomes
// -kLargestFloat. 1e-50 lies below even the smallest subnormal float, about 1.4e-45, and rounds to
// 0.
INSTANTIATE_TEST_SUITE_P(
    Values, FloatRange,
    ::testing::Values(
        RangeCase{"IntensityHuge", keyIntensity, 1e300, 75.0},
        RangeCase{"Scale2HugeNegative", keyScale2, -1e300, 1.0},
        RangeCase{"LowPassLargestDouble", keyLowPassGain, std::numeric_limits<double>::max(), 1.0},
        RangeCase{"Scale1LowestDouble", keyScale1, std::numeric_limits<double>::lowest(), 1.0},
        RangeCase{"Scale3Halfway", keyScale3, kHalfwayToInfinity, 1.0},
        RangeCase{"Scale5HalfwayNegative", keyScale5, -kHalfwayToInfinity, 1.0},
        RangeCase{"Scale4JustBelowHalfway", keyScale4, 0x1.fffffefffffffp127, kLargestFloat},
        RangeCase{"Scale5PrintedLargestFloat", keyScale5, -3.4028235e38, -kLargestFloat},
        RangeCase{"IntensityLargestFloat", keyIntensity, kLargestFloat, kLargestFloat},
        RangeCase{"Scale1Infinity", keyScale1, std::numeric_limits<double>::infinity(),
                  std::numeric_limits<double>::infinity()},
        RangeCase{"Scale2NegativeInfinity", keyScale2, -std::numeric_limits<double>::infinity(),
                  -std::numeric_limits<double>::infinity()},
        RangeCase{"LowPassNaN", keyLowPassGain, std::numeric_limits<double>::quiet_NaN(),
                  std::numeric_limits<double>::quiet_NaN()},
        RangeCase{"Scale3BelowSmallestFloat", keyScale3, 1e-50, 0.0}),
    [](auto const& info) { return std::string(info.param.name); });

// The parameter handle is never locked, so the host may move its block
// during any callback: each reached in turn (and all of them at once) while a
// whole session reads every key and writes them back. A value read before a
// move must land in the moved block, and what the finish writes must come
// from it; a stale address touches the freed block, which the host has
// scribbled over.
class BlockMovedDuringCallback : public PluginTest, public ::testing::WithParamInterface<const char*> {};

// A parameter value that moves blocks in all nineteen listed callbacks at once instead of in one.
const char* const kEveryCallback = "every callback";

TEST_P(BlockMovedDuringCallback, ValuesReachTheRecordTheRunAndTheWrittenDescriptor) {
    const std::string where = GetParam();
    const std::vector<std::string> all = {
        "newProc",          "disposeProc",     "getSizeProc",      "setSizeProc",       "lockProc",
        "unlockProc",       "requestSuite",    "fetchBuffers",     "openParamReader",   "nextParamKey",
        "readParamBoolean", "readParamFloat",  "readParamInteger", "closeParamReader",  "openParamWriter",
        "writeParamBoolean", "writeParamInteger", "writeParamFloat", "closeParamWriter"};
    if (where == kEveryCallback)
        host.failures.moveBlocksIn.insert(all.begin(), all.end());
    else
        host.failures.moveBlocksIn.insert(where);
    // Counts calls to callbacks set to move blocks, so a case whose callback the session never
    // reaches fails instead of passing with nothing tested.
    int moves = 0;
    host.failures.onCallback = [&](std::string const& name) { moves += host.failures.moveBlocksIn.count(name); };

    host.setDescriptor(EveryKey(40.0));
    EXPECT_EQ(host.runSession(), 0);
    EXPECT_GT(moves, 0) << "the session never made the callback";

    EXPECT_EQ(params()->showDialog, 0);
    ExpectEveryKeyRead(*params(), 40.0);

    ASSERT_EQ(recording::Runs().size(), 1u);
    recording::Run const& run = recording::Runs()[0];
    // scale1 to scale5 from EveryKey, in gain order.
    const float gains[5] = {1.5f, 2.5f, -0.5f, 4.0f, 0.25f};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(run.gains[i], gains[i]) << "gain " << i;
    // Kernel kind 2 selects the Gaussian levels.
    EXPECT_EQ(run.settings.kernelType, Kernel::GAUSSIAN);
    EXPECT_EQ(run.settings.lowPassGain, 0.5f);
    EXPECT_EQ(run.settings.intensity, 40.0f);
    EXPECT_FALSE(run.settings.luminanceOnly);
    EXPECT_TRUE(run.settings.halfOffset);

    // What the finish must write, in its own order, from the values EveryKey(40.0) set.
    const Descriptor expected = {DescriptorItem::OfBoolean(keyLuminosityMode, false),
                                 DescriptorItem::OfBoolean(keyHalfOffset, true),
                                 DescriptorItem::OfInteger(keyKernelKind, 2),
                                 DescriptorItem::OfFloat(keyIntensity, 40.0),
                                 DescriptorItem::OfFloat(keyScale1, 1.5),
                                 DescriptorItem::OfFloat(keyScale2, 2.5),
                                 DescriptorItem::OfFloat(keyScale3, -0.5),
                                 DescriptorItem::OfFloat(keyScale4, 4.0),
                                 DescriptorItem::OfFloat(keyScale5, 0.25),
                                 DescriptorItem::OfFloat(keyLowPassGain, 0.5)};
    const Descriptor& written = host.written();
    ASSERT_EQ(written.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(written[i].key, expected[i].key) << "item " << i;
        EXPECT_EQ(written[i].type, expected[i].type) << "item " << i;
        EXPECT_EQ(written[i].boolean, expected[i].boolean) << "item " << i;
        EXPECT_EQ(written[i].integer, expected[i].integer) << "item " << i;
        EXPECT_EQ(Bits(written[i].real), Bits(expected[i].real)) << "item " << i;
    }
}

// Each listed callback moves blocks on its own; the last case moves them in every callback.
INSTANTIATE_TEST_SUITE_P(Callbacks, BlockMovedDuringCallback,
                         ::testing::Values("nextParamKey", "readParamBoolean", "readParamFloat", "readParamInteger",
                                           "closeParamReader", "getSizeProc", "fetchBuffers", "openParamWriter",
                                           "writeParamBoolean", "writeParamInteger", "writeParamFloat",
                                           kEveryCallback),
                         [](auto const& info) {
                             std::string name = info.param;
                             // Test names must be identifiers, so the space in "every callback" is
                             // removed.
                             name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                             return name;
                         });

TEST_F(Scripting, WriterFailuresDoNotReachTheResult) {
    // A writer close status of -1 is dropped: the session still ends with 0, and the writer counts
    // as closed.
    host.failures.writerCloseStatus = -1;
    EXPECT_EQ(host.runSession(), 0);
    EXPECT_TRUE(host.writerClosed());

    // A writer that cannot open also leaves the finish's result at 0.
    host.failures.writerOpenFails = true;
    EXPECT_EQ(host.call(filterSelectorFinish), 0);
}

}  // namespace
