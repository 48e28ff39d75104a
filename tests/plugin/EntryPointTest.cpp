// The entry point's common steps: globals, suites, selector dispatch and the
// result codes of its failure handling.
#include <algorithm>
#include <new>
#include <string>
#include <vector>
#include <stdexcept>

#include "PluginHost.h"

namespace {

using testhost::DescriptorItem;

using EntryPoint = PluginTest;

// The about request succeeds: whatever the host left in the result cell is
// replaced by noErr, and nothing else changes.
TEST_F(EntryPoint, AboutReportsSuccessAndLeavesTheDataCellAlone) {
    host.failures.onCallback = [](std::string const& name) { ADD_FAILURE() << "about called " << name; };
    for (std::int16_t untouched : {std::int16_t(1234), std::int16_t(-1), std::int16_t(errPlugInHostInsufficient)}) {
        sSPBasic = nullptr;
        EXPECT_EQ(host.call(filterSelectorAbout, untouched), noErr);
        EXPECT_EQ(sSPBasic, host.filterRecord().basicSuite);  // taken from the about record
    }
    host.callWithoutResultCell(filterSelectorAbout);
    EXPECT_EQ(host.dataCell(), 0);
    EXPECT_EQ(host.parameterHandle(), nullptr);
    EXPECT_EQ(host.liveHandles(), 0u);
}

TEST_F(EntryPoint, FirstParametersCallCreatesGlobalsAndDefaults) {
    EXPECT_EQ(host.call(filterSelectorParameters), 0);
    EXPECT_NE(host.dataCell(), 0);
    EXPECT_FALSE(host.globalsLocked());
    EXPECT_EQ(host.suiteRequests(), 2);

    FilterParameters* p = params();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->showDialog, 1);
    for (double scale : {p->scale1, p->scale2, p->scale3, p->scale4, p->scale5}) EXPECT_EQ(scale, 1.0);
    EXPECT_EQ(p->kernelKind, 0);
    EXPECT_EQ(p->lowPassGain, 1.0);
    EXPECT_EQ(p->luminosityMode, 1);
    EXPECT_EQ(p->halfOffset, 0);
    EXPECT_EQ(Bits(p->intensity), 0x4052C00000000000u);  // 75.0
}

TEST_F(EntryPoint, SuitesAreRequestedOnceAndGlobalsSurviveBetweenCalls) {
    EXPECT_EQ(host.call(filterSelectorPrepare), 0);
    const std::intptr_t globals = host.dataCell();
    EXPECT_EQ(host.call(filterSelectorPrepare), 0);
    EXPECT_EQ(host.call(filterSelectorParameters), 0);
    EXPECT_EQ(host.dataCell(), globals);
    EXPECT_EQ(host.suiteRequests(), 2);
}

TEST_F(EntryPoint, AnExistingParameterRecordIsTakenAsItStands) {
    FilterParameters stored{};
    stored.scale3 = -2.5;
    stored.kernelKind = 7;
    stored.intensity = 12.0;
    host.setParameterBytes(&stored, sizeof stored);
    EXPECT_EQ(host.call(filterSelectorPrepare), 0);
    EXPECT_EQ(params()->scale3, -2.5);
    EXPECT_EQ(params()->kernelKind, 7);
    EXPECT_EQ(params()->intensity, 12.0);
    EXPECT_EQ(params()->scale1, 0.0);
}

// A host may hand back a parameter handle of any size: settings kept by
// another version of a plug-in, or a faulty host. One shorter than the record
// holds none, and a selector that needs the record makes it the record's size
// with the defaults, as for a missing one; a longer one is taken as it
// stands. The host's blocks are exactly as long as the handle says, so a
// read or write past a short one shows in the sanitizer build.
struct HandleCase {
    std::int32_t size;
    std::int16_t selector;
};

void PrintTo(HandleCase const& c, std::ostream* os) { *os << c.size << " bytes, selector " << c.selector; }

class ParameterHandleSize : public PluginTest, public ::testing::WithParamInterface<HandleCase> {
protected:
    static constexpr std::int32_t kRecordSize = 80;
    static constexpr unsigned char kTail = 0xA5;

    // The globals exist, then the host replaces the handle: the selector
    // itself meets the handle, not the globals' initialisation.
    void SetUp() override {
        EXPECT_EQ(host.call(filterSelectorPrepare), 0);
        FilterParameters stored{};
        stored.scale3 = -2.5;
        stored.kernelKind = 7;
        stored.intensity = 12.0;
        std::vector<unsigned char> bytes(static_cast<std::size_t>(std::max(GetParam().size, kRecordSize)), kTail);
        std::memcpy(bytes.data(), &stored, sizeof stored);
        host.setParameterBytes(bytes.data(), GetParam().size);
        host.setImage(Pattern(5, 4, 3, 8));
        host.setDescriptor({DescriptorItem::OfFloat(keyIntensity, 50.0), DescriptorItem::OfFloat(keyScale1, 0.1)});
    }

    bool holdsRecord() const { return GetParam().size >= kRecordSize; }
    bool isStart() const { return GetParam().selector == filterSelectorStart; }
};

TEST_P(ParameterHandleSize, ShortHandleGetsDefaultsAndLongOneIsKept) {
    const std::int16_t selector = GetParam().selector;
    ASSERT_EQ(host.call(selector), 0);
    EXPECT_FALSE(host.globalsLocked());

    if (selector == filterSelectorFinish) {
        // The finish creates no record: from a short handle nothing is written.
        EXPECT_EQ(host.handleSize(host.parameterHandle()), GetParam().size);
        if (!holdsRecord()) {
            EXPECT_TRUE(host.written().empty());
            return;
        }
        ASSERT_EQ(host.written().size(), 10u);
        EXPECT_EQ(host.written()[3].key, keyIntensity);
        EXPECT_EQ(host.written()[3].real, 12.0);
        EXPECT_EQ(host.written()[6].real, -2.5);  // ScV3
        return;
    }

    EXPECT_EQ(host.handleSize(host.parameterHandle()), std::max(GetParam().size, kRecordSize));
    FilterParameters const& p = *params();
    EXPECT_EQ(p.scale2, holdsRecord() ? 0.0 : 1.0);
    EXPECT_EQ(p.scale3, holdsRecord() ? -2.5 : 1.0);
    EXPECT_EQ(p.kernelKind, holdsRecord() ? 7 : 0);
    EXPECT_EQ(p.lowPassGain, holdsRecord() ? 0.0 : 1.0);
    EXPECT_EQ(p.luminosityMode, holdsRecord() ? 0 : 1);
    EXPECT_EQ(p.intensity, isStart() ? 50.0 : holdsRecord() ? 12.0 : 75.0);
    EXPECT_EQ(p.scale1, isStart() ? double(0.1f) : holdsRecord() ? 0.0 : 1.0);
    if (GetParam().size > kRecordSize) {
        const unsigned char* tail = reinterpret_cast<const unsigned char*>(*host.parameterHandle()) + kRecordSize;
        for (std::int32_t i = kRecordSize; i < GetParam().size; ++i) ASSERT_EQ(tail[i - kRecordSize], kTail) << i;
    }
    if (isStart()) {
        ASSERT_EQ(recording::Runs().size(), 1u);
        EXPECT_EQ(recording::Runs()[0].settings.intensity, 50.0f);
        EXPECT_EQ(recording::Runs()[0].gains[2], holdsRecord() ? -2.5f : 1.0f);
    }
}

std::vector<HandleCase> HandleCases() {
    std::vector<HandleCase> cases;
    for (std::int32_t size : {0, 1, 8, 79, 80, 200})
        for (std::int16_t selector : {filterSelectorParameters, filterSelectorPrepare, filterSelectorStart,
                                      filterSelectorFinish})
            cases.push_back({size, selector});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(SizesAndSelectors, ParameterHandleSize, ::testing::ValuesIn(HandleCases()),
                         [](auto const& info) {
                             return "Bytes" + std::to_string(info.param.size) + "Selector" +
                                    std::to_string(info.param.selector);
                         });

// A short handle that the host cannot resize: the selectors that need the
// record end with out of memory, as when it cannot be created, and the host's
// handle stays as it was.
TEST_F(EntryPoint, ShortParameterHandleThatCannotGrowGivesOutOfMemory) {
    EXPECT_EQ(host.call(filterSelectorPrepare), 0);
    const unsigned char stored[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    host.setParameterBytes(stored, sizeof stored);
    host.failures.failSetHandleSize = true;
    for (std::int16_t selector : {filterSelectorParameters, filterSelectorPrepare, filterSelectorStart}) {
        EXPECT_EQ(host.call(selector), memFullErr) << "selector " << selector;
        EXPECT_FALSE(host.globalsLocked());
    }
    EXPECT_EQ(host.call(filterSelectorFinish), 0);
    EXPECT_TRUE(host.written().empty());
    EXPECT_EQ(host.fetchCount(), 0);
    EXPECT_EQ(host.handleSize(host.parameterHandle()), 8);
    EXPECT_EQ(std::memcmp(*host.parameterHandle(), stored, sizeof stored), 0);
}

// A host restoring an empty record: no bytes at all.
TEST_F(EntryPoint, EmptyParameterHandleWithoutBytesGetsDefaults) {
    host.setParameterBytes(nullptr, 0);
    EXPECT_EQ(host.handleSize(host.parameterHandle()), 0);
    EXPECT_EQ(host.call(filterSelectorPrepare), 0);
    EXPECT_EQ(host.handleSize(host.parameterHandle()), 80);
    EXPECT_EQ(params()->intensity, 75.0);
}

// The globals' initialisation meets the short handle first.
TEST_F(EntryPoint, ShortParameterHandleOnTheFirstCallGetsDefaults) {
    const unsigned char stored[8] = {};
    host.setParameterBytes(stored, sizeof stored);
    EXPECT_EQ(host.call(filterSelectorFinish), 0);
    ASSERT_EQ(host.written().size(), 10u);
    EXPECT_EQ(host.written()[3].real, 75.0);
    EXPECT_EQ(host.handleSize(host.parameterHandle()), 80);
}

class UnknownSelector : public PluginTest, public ::testing::WithParamInterface<std::int16_t> {};

TEST_P(UnknownSelector, OnlyObtainsTestsAndReleasesTheGlobals) {
    EXPECT_EQ(host.call(GetParam()), 0);
    EXPECT_NE(host.dataCell(), 0);
    EXPECT_FALSE(host.globalsLocked());
    EXPECT_EQ(host.fetchCount(), 0);
    EXPECT_EQ(host.written().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Selectors, UnknownSelector, ::testing::Values<std::int16_t>(6, -1, 0x7FFF, -32768));

TEST_F(EntryPoint, GlobalsThatCannotBeCreatedGiveOutOfMemory) {
    host.failures.failNewHandle = {1};
    EXPECT_EQ(host.call(filterSelectorParameters), memFullErr);
    EXPECT_EQ(host.dataCell(), 0);
    EXPECT_EQ(host.liveHandles(), 0u);
}

TEST_F(EntryPoint, GlobalsThatCannotBeLockedGiveOutOfMemory) {
    EXPECT_EQ(host.call(filterSelectorPrepare), 0);
    host.failures.failLock = true;
    EXPECT_EQ(host.call(filterSelectorPrepare), memFullErr);
}

struct SuiteCase {
    const char* name;
    testhost::SuiteState channelPorts;
    testhost::SuiteState buffer;
    bool noBasicSuite;
};

void PrintTo(SuiteCase const& c, std::ostream* os) { *os << c.name; }

class MissingSuite : public PluginTest, public ::testing::WithParamInterface<SuiteCase> {
protected:
    void LackSuites(testhost::TestHost& h) const {
        h.failures.channelPortsSuite = GetParam().channelPorts;
        h.failures.bufferSuite = GetParam().buffer;
        h.failures.noBasicSuite = GetParam().noBasicSuite;
    }
    bool missing() const {
        return GetParam().noBasicSuite || GetParam().channelPorts == testhost::SuiteState::Missing ||
               GetParam().buffer == testhost::SuiteState::Missing;
    }
    static void Complete(testhost::TestHost& h) {
        h.failures.channelPortsSuite = testhost::SuiteState::Present;
        h.failures.bufferSuite = testhost::SuiteState::Present;
        h.failures.noBasicSuite = false;
    }
};

// Each selector meets the incomplete host as the first call: it ends with
// -30900 and leaves the globals unlocked. A host that lacked a suite is
// asked afresh at the next call; once it offers every suite, a whole
// session runs as in a host that never lacked one.
TEST_P(MissingSuite, FirstCallFailsUnlockedAndACompleteHostThenWorksAsFresh) {
    const testhost::HostImage original = Pattern(6, 5, 3, 8);
    const testhost::Descriptor settings = {testhost::DescriptorItem::OfFloat(keyIntensity, 30.0)};

    testhost::TestHost fresh(PluginMain);
    fresh.setImage(original);
    fresh.setDescriptor(settings);
    ASSERT_EQ(fresh.runSession(), 0);
    const FilterParameters expected = *fresh.parameters<FilterParameters>();
    recording::Reset();

    for (std::int16_t selector : {1, 2, 3, 4, 5, 6}) {
        SCOPED_TRACE(testing::Message() << "first call: selector " << selector);
        testhost::TestHost h(PluginMain);
        h.setImage(original);
        h.setDescriptor(settings);
        LackSuites(h);
        // A request that delivers the suite while reporting a failure stops
        // only the call that made it; a missing suite stops every call.
        for (int call = 0; call < (missing() ? 2 : 1); ++call) {
            EXPECT_EQ(h.call(selector), errPlugInHostInsufficient);
            EXPECT_FALSE(h.globalsLocked());
        }
        EXPECT_EQ(h.fetchCount(), 0);
        EXPECT_TRUE(recording::Runs().empty());

        Complete(h);
        h.setDescriptor(settings);  // a first finish has replaced it
        const int requestsBefore = h.suiteRequests();
        EXPECT_EQ(h.runSession(), 0);
        EXPECT_FALSE(h.globalsLocked());
        EXPECT_EQ(h.suiteRequests(), requestsBefore + (missing() ? 2 : 0));
        EXPECT_EQ(h.image().bytes, fresh.image().bytes);
        FilterParameters const& p = *h.parameters<FilterParameters>();
        EXPECT_EQ(p.showDialog, expected.showDialog);
        EXPECT_EQ(p.intensity, expected.intensity);
        EXPECT_EQ(p.scale1, expected.scale1);
        EXPECT_EQ(p.kernelKind, expected.kernelKind);
        EXPECT_EQ(p.luminosityMode, expected.luminosityMode);
        EXPECT_EQ(h.written().size(), 10u);
        ASSERT_EQ(recording::Runs().size(), 1u);
        recording::Reset();
        EXPECT_TRUE(h.violations().empty());
        // Only the parameter record and the globals are left with the host.
        EXPECT_EQ(h.liveHandles(), fresh.liveHandles());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Suites, MissingSuite,
    ::testing::Values(
        SuiteCase{"NoBufferSuite", testhost::SuiteState::Present, testhost::SuiteState::Missing, false},
        SuiteCase{"NoChannelPortsSuite", testhost::SuiteState::Missing, testhost::SuiteState::Present, false},
        SuiteCase{"Neither", testhost::SuiteState::Missing, testhost::SuiteState::Missing, false},
        SuiteCase{"NoBasicSuite", testhost::SuiteState::Present, testhost::SuiteState::Present, true},
        // The request writes the suite's pointer but reports a failure.
        SuiteCase{"BufferRequestFails", testhost::SuiteState::Present, testhost::SuiteState::Failing, false},
        SuiteCase{"ChannelPortsRequestFails", testhost::SuiteState::Failing, testhost::SuiteState::Present,
                  false},
        SuiteCase{"OneFailsOneMissing", testhost::SuiteState::Failing, testhost::SuiteState::Missing, false}),
    [](auto const& info) { return std::string(info.param.name); });

TEST_F(EntryPoint, HostWithoutBasicSuiteLacksTheSuites) {
    host.failures.noBasicSuite = true;
    EXPECT_EQ(host.call(filterSelectorParameters), errPlugInHostInsufficient);
}

// A host that lacks a suite is told so at every call, and is left with no
// globals of the plug-in's in its data cell.
TEST_F(EntryPoint, GlobalsWithoutTheirSuitesAreNotKept) {
    host.failures.bufferSuite = testhost::SuiteState::Missing;
    EXPECT_EQ(host.call(filterSelectorPrepare), errPlugInHostInsufficient);
    EXPECT_EQ(host.dataCell(), 0);
    EXPECT_EQ(host.liveHandles(), 1u);  // the parameter record, the host's to keep
    EXPECT_EQ(host.call(filterSelectorPrepare), errPlugInHostInsufficient);
    EXPECT_EQ(host.suiteRequests(), 4);
    EXPECT_EQ(host.liveHandles(), 1u);
}

// The suite arrives but its request reports a failure: the first call goes on
// with the code standing, so a start in it stops before the buffers.
TEST_F(EntryPoint, FailingSuiteRequestStopsTheFirstStartOnly) {
    host.failures.bufferSuite = testhost::SuiteState::Failing;
    EXPECT_EQ(host.call(filterSelectorStart), errPlugInHostInsufficient);
    EXPECT_FALSE(host.globalsLocked());
    EXPECT_EQ(host.fetchCount(), 0);
    EXPECT_TRUE(recording::Runs().empty());

    EXPECT_EQ(host.call(filterSelectorStart), 0);
    EXPECT_EQ(recording::Runs().size(), 1u);
}

// The record cannot be made while the globals are initialised; the
// parameters selector tries once more and succeeds, but the call still
// reports the first failure.
TEST_F(EntryPoint, ParameterRecordFailingInInitialisationIsRetriedBySelector) {
    host.failures.failNewHandle = {2};
    EXPECT_EQ(host.call(filterSelectorParameters), memFullErr);
    EXPECT_FALSE(host.globalsLocked());
    ASSERT_NE(params(), nullptr);
    EXPECT_EQ(params()->showDialog, 1);
    EXPECT_EQ(params()->intensity, 75.0);
}

class ParameterRecordFails : public PluginTest, public ::testing::WithParamInterface<std::int16_t> {};

TEST_P(ParameterRecordFails, SelectorEndsWithOutOfMemoryAndUnlocks) {
    EXPECT_EQ(host.call(filterSelectorPrepare), 0);
    host.dropParameters();
    host.failures.failNewHandle = {host.newHandleRequests() + 1};
    EXPECT_EQ(host.call(GetParam()), memFullErr);
    EXPECT_FALSE(host.globalsLocked());
    EXPECT_EQ(host.parameterHandle(), nullptr);
    EXPECT_EQ(host.fetchCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Selectors, ParameterRecordFails,
                         ::testing::Values<std::int16_t>(filterSelectorParameters, filterSelectorPrepare,
                                                         filterSelectorStart));

struct ExceptionCase {
    const char* name;
    std::int16_t selector;
    const char* callback;  // where the host throws
};

void PrintTo(ExceptionCase const& c, std::ostream* os) { *os << c.callback << " in selector " << c.selector; }

class ExceptionReachesEntry : public PluginTest, public ::testing::WithParamInterface<ExceptionCase> {};

// A failure of the language's allocator, or anything else thrown, in any
// selector: -1, globals left locked.
TEST_P(ExceptionReachesEntry, GivesMinusOneAndLeavesGlobalsLocked) {
    EXPECT_EQ(host.call(filterSelectorPrepare), 0);
    const std::string where = GetParam().callback;
    host.failures.onCallback = [where](std::string const& name) {
        if (name == where) throw std::bad_alloc();
    };
    EXPECT_EQ(host.call(GetParam().selector), -1);
    EXPECT_TRUE(host.globalsLocked());
}

INSTANTIATE_TEST_SUITE_P(
    Callbacks, ExceptionReachesEntry,
    ::testing::Values(ExceptionCase{"StartReading", filterSelectorStart, "openParamReader"},
                      ExceptionCase{"StartFetching", filterSelectorStart, "fetchBuffers"},
                      ExceptionCase{"FinishWriting", filterSelectorFinish, "writeParamFloat"}),
    [](auto const& info) { return std::string(info.param.name); });

TEST_F(EntryPoint, ExceptionWhileCreatingGlobalsGivesMinusOne) {
    host.failures.onCallback = [](std::string const& name) {
        if (name == "requestSuite") throw std::runtime_error("host failure");
    };
    EXPECT_EQ(host.call(filterSelectorParameters), -1);
    EXPECT_NE(host.dataCell(), 0);  // the host still holds the record
}

TEST_F(EntryPoint, HostWithoutResultCellIsServedWithoutHarm) {
    host.callWithoutResultCell(filterSelectorParameters);
    ASSERT_NE(params(), nullptr);
    EXPECT_EQ(params()->showDialog, 1);
    host.failures.onCallback = [](std::string const& name) {
        if (name == "fetchBuffers") throw std::bad_alloc();
    };
    host.callWithoutResultCell(filterSelectorStart);
    EXPECT_TRUE(host.globalsLocked());
}

}  // namespace
