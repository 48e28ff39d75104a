// The plug-in side's scripting routines over a minimal host of their own: what
// the selectors rely on when they close a reader or a writer.
#include <gtest/gtest.h>

#include <cstring>

#include "HostUtilities.h"

namespace {

Handle gWritten = nullptr;
OSErr gCloseStatus = noErr;

OSErr CloseWriter(PIWriteDescriptor, Handle* descriptor) {
    *descriptor = gWritten;
    return gCloseStatus;
}

OSErr CloseReader(PIReadDescriptor) { return gCloseStatus; }

// Handles without host procedures are the plug-in's own, so the test can make
// and release them without a host.
struct Scripting : ::testing::Test {
    WriteDescriptorProcs writeProcs{};
    ReadDescriptorProcs readProcs{};
    ScriptingBlock block{};

    Scripting() {
        writeProcs.closeParamWriter = CloseWriter;
        readProcs.closeParamReader = CloseReader;
        block.writeProcs = &writeProcs;
        block.readProcs = &readProcs;
        block.recordMode = 1;
        block.descriptor = HostNewHandle(nullptr, 8);  // the descriptor the host passed in
        gWritten = HostNewHandle(nullptr, 8);
    }
    ~Scripting() override {
        if (block.descriptor != gWritten) HostDisposeHandle(nullptr, gWritten);
        HostDisposeHandle(nullptr, block.descriptor);
    }
};

// Closing the writer hands the host the new descriptor and reports success,
// whatever the host's close said: the finish's status is not the host's.
TEST_F(Scripting, ClosingTheWriterStoresTheDescriptorAndReportsSuccess) {
    for (OSErr status : {OSErr(noErr), OSErr(-1), OSErr(memFullErr)}) {
        SCOPED_TRACE(status);
        gCloseStatus = status;
        if (block.descriptor == gWritten) gWritten = HostNewHandle(nullptr, 8);
        block.recordMode = 1;
        auto writer = reinterpret_cast<PIWriteDescriptor>(&block);
        EXPECT_EQ(HostCloseWriter(&block, nullptr, &writer), noErr);
        EXPECT_EQ(block.descriptor, gWritten);
        EXPECT_EQ(block.recordMode, 0);
        EXPECT_EQ(writer, nullptr);
    }
}

// Closing the reader passes its status on, and the descriptor is gone.
TEST_F(Scripting, ClosingTheReaderReportsItsStatus) {
    for (OSErr status : {OSErr(noErr), OSErr(errMissingParameter), OSErr(-1)}) {
        SCOPED_TRACE(status);
        gCloseStatus = status;
        if (block.descriptor == nullptr) block.descriptor = HostNewHandle(nullptr, 8);
        auto reader = reinterpret_cast<PIReadDescriptor>(&block);
        EXPECT_EQ(HostCloseReader(&block, nullptr, &reader), status);
        EXPECT_EQ(block.descriptor, nullptr);
        EXPECT_EQ(reader, nullptr);
    }
}

// Without host procedures the handles are the plug-in's own: they know their
// size, and a resize keeps what fits.
TEST(SystemHandles, KnowTheirSizeAndKeepTheirBytesWhenResized) {
    Handle h = HostNewHandle(nullptr, 8);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(HostGetHandleSize(nullptr, h), 8);
    std::memcpy(*h, "abcdefgh", 8);
    ASSERT_EQ(HostSetHandleSize(nullptr, h, 80), noErr);
    EXPECT_EQ(HostGetHandleSize(nullptr, h), 80);
    EXPECT_EQ(std::memcmp(*h, "abcdefgh", 8), 0);
    ASSERT_EQ(HostSetHandleSize(nullptr, h, 3), noErr);
    EXPECT_EQ(HostGetHandleSize(nullptr, h), 3);
    EXPECT_EQ(std::memcmp(*h, "abc", 3), 0);
    EXPECT_NE(HostSetHandleSize(nullptr, h, -1), noErr);
    EXPECT_EQ(HostGetHandleSize(nullptr, h), 3);
    HostDisposeHandle(nullptr, h);
    EXPECT_EQ(HostGetHandleSize(nullptr, nullptr), 0);
    EXPECT_NE(HostSetHandleSize(nullptr, nullptr, 8), noErr);
}

int gInitialisations = 0;

void CountInitialisation(char*) { ++gInitialisations; }

// Released globals leave the data cell empty, so the next call creates the
// record afresh and runs the initialiser again. The leak check of the
// sanitizer build sees the released handle go.
TEST(Globals, ReleasedGlobalsAreCreatedAfreshByTheNextCall) {
    std::int16_t result = 7;
    FilterBlock record{};
    std::intptr_t data = 0;
    gInitialisations = 0;
    ASSERT_NE(AllocateGlobals(&result, &record, nullptr, 64, &data, CountInitialisation), nullptr);
    EXPECT_NE(data, 0);
    ReleaseGlobals(nullptr, &data);
    EXPECT_EQ(data, 0);
    ReleaseGlobals(nullptr, &data);  // nothing left to release
    ASSERT_NE(AllocateGlobals(&result, &record, nullptr, 64, &data, CountInitialisation), nullptr);
    EXPECT_EQ(gInitialisations, 2);
    ReleaseGlobals(nullptr, &data);
}

}  // namespace
