// A host for the plug-in, in-process: it plays the host's side of a filter
// session the way an image editor does, and records what the plug-in did.
//
// The host's callbacks take no context argument, so one TestHost is active
// at a time: the one whose call is in progress.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "GuardedBuffer.h"
#include "HostRecords.h"
#include "ImageMemory.h"

namespace testhost {

// An image as the host holds it: interleaved samples, top row first.
// Depth 8: unsigned bytes; 16: unsigned 16-bit, full scale 32768; 32: float.
struct HostImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t planes = 0;
    std::int32_t depth = 8;
    ImageBytes bytes;

    HostImage() = default;
    // All samples zero.
    HostImage(std::int32_t width, std::int32_t height, std::int32_t planes, std::int32_t depth);
    // Room for samples that are written next: left unfilled.
    static HostImage Unfilled(std::int32_t width, std::int32_t height, std::int32_t planes, std::int32_t depth);

    std::size_t sampleBytes() const { return static_cast<std::size_t>(depth + 7) / 8; }
    std::size_t pixelBytes() const { return sampleBytes() * static_cast<std::size_t>(planes); }
    std::size_t rowBytes() const { return pixelBytes() * static_cast<std::size_t>(width); }
    unsigned char* sample(std::int32_t x, std::int32_t y, std::int32_t plane);
    const unsigned char* sample(std::int32_t x, std::int32_t y, std::int32_t plane) const;
};

// One value of a scripting descriptor.
struct DescriptorItem {
    DescriptorKeyID key = 0;
    DescType type = 0;
    std::int32_t integer = 0;
    double real = 0.0;
    Boolean boolean = 0;
    // The host reports an error when this value is read, after scribbling a
    // junk value into the plug-in's variable.
    bool readFails = false;

    static DescriptorItem OfBoolean(DescriptorKeyID key, bool value);
    static DescriptorItem OfInteger(DescriptorKeyID key, std::int32_t value);
    static DescriptorItem OfFloat(DescriptorKeyID key, double value);
};

using Descriptor = std::vector<DescriptorItem>;

enum class SuiteState {
    Present,
    Missing,  // the request fails and delivers nothing
    Failing,  // the request delivers the suite but reports a failure
};

struct HostFailures {
    // Ordinal numbers (1 = first) of the plug-in's handle requests that fail.
    std::set<int> failNewHandle;
    bool failLock = false;
    bool failSetHandleSize = false;  // the host cannot resize a handle
    SuiteState channelPortsSuite = SuiteState::Present;
    SuiteState bufferSuite = SuiteState::Present;
    bool noBasicSuite = false;
    bool noScripting = false;  // the scripting block offers no operations
    bool readerOpenFails = false;
    bool writerOpenFails = false;
    // Replaces the close status the reader would report (0, or -1715 when
    // a listed key was missing from the descriptor).
    bool overrideReaderClose = false;
    OSErr readerCloseStatus = 0;
    OSErr writerCloseStatus = 0;
    OSErr fetchStatus = 0;
    bool fetchDeliversNull = false;
    // Callbacks (by name, as onCallback sees them) at whose start the host
    // moves every unlocked block, as a host compacting its memory may do
    // during any callback: the old block is scribbled over and freed, so a
    // plug-in that kept an address into it touches freed memory. Between
    // calls the host always moves them.
    std::set<std::string> moveBlocksIn;
    // Called with the callback's name at the start of every callback the
    // plug-in makes; may throw to inject an exception at that point.
    std::function<void(const std::string& callback)> onCallback;
};

class TestHost {
public:
    explicit TestHost(PluginEntry entry);
    ~TestHost();
    TestHost(TestHost const&) = delete;
    TestHost& operator=(TestHost const&) = delete;

    // --- what the host offers -------------------------------------------
    // Sets the document and selects all of it.
    void setImage(HostImage image);
    // Selects part of the document (a selection's bounding rectangle).
    void setSelection(VRect selection);
    // Serves the rectangles in the 32-bit fields of the big-document block.
    void setUse32BitCoordinates(bool use);
    // The descriptor the next start reads (the host's handle in the
    // scripting block); an empty list still makes a descriptor.
    void setDescriptor(Descriptor const& items);
    void clearDescriptor();
    void setPlayMode(std::int16_t mode) { scripting_.playMode = mode; }
    HostFailures failures;
    std::size_t rowPadding = 12;  // bytes after each served row
    std::size_t guardBytes = 64;  // bytes before and after each served buffer
    // Every round's buffers are new, so that a plug-in that keeps a retired
    // buffer's address touches freed memory. Without, a round reuses the
    // last round's memory when its buffers are the same size, as a host
    // short of time would.
    bool freshBuffers = true;
    // The input buffer is a copy, guarded like the output buffer. Without,
    // it is the document's own rows whenever the plug-in asks for all of
    // its planes, as a host that trusts the plug-in to only read them.
    bool copyInput = true;

    // --- driving the plug-in --------------------------------------------
    // One call; returns the result cell (set to `untouchedResult` before).
    std::int16_t call(std::int16_t selector, std::int16_t untouchedResult = 0x5A5A);
    void callAbout();
    // As a host that passes no result cell.
    void callWithoutResultCell(std::int16_t selector);
    // Parameters, prepare, start, continue until the rectangles are empty,
    // finish. Stops at the first non-zero result and returns it.
    std::int16_t runSession();
    // Parameters are skipped when replaying recorded settings.
    std::int16_t runSession(bool withParameters);

    // --- what the plug-in did -------------------------------------------
    HostImage const& image() const { return image_; }
    // Hands the document over without a copy; the host is left without one.
    HostImage takeImage() { return std::move(image_); }
    FilterBlock& filterRecord() { return record_; }
    ScriptingBlock& scriptingBlock() { return scripting_; }
    std::intptr_t dataCell() const { return data_; }
    bool globalsLocked() const;
    Handle parameterHandle() const { return record_.parameters; }
    std::int32_t handleSize(Handle h);  // -1 for a handle the host does not know
    template <typename Record>
    Record* parameters() const {
        return record_.parameters ? reinterpret_cast<Record*>(*record_.parameters) : nullptr;
    }
    // Replaces the parameter handle's contents (a host restoring settings);
    // `size` may be anything, shorter than the plug-in's record too; with
    // size 0 `bytes` may be null. A negative size leaves the host without a
    // parameter handle.
    void setParameterBytes(const void* bytes, std::int32_t size);
    void dropParameters();  // as if the host held no parameter record

    int fetchCount() const { return fetchCount_; }
    int suiteRequests() const { return suiteRequests_; }
    int newHandleRequests() const { return newHandleRequests_; }
    std::vector<DescriptorKeyID> const& keyListSeen() const { return keyListSeen_; }
    Descriptor const& written() const { return written_; }  // by the last writer
    bool writerClosed() const { return writerClosed_; }
    Descriptor descriptorItems() const;  // what the scripting block's descriptor holds
    VRect inRect() const;
    VRect outRect() const;
    // Empty while the plug-in has kept to the protocol and to its buffers.
    std::vector<std::string> const& violations() const { return violations_; }
    std::size_t liveHandles() const { return handles_.size(); }

    // --- host callbacks (static: the protocol passes no context) --------
    struct Callbacks;

private:
    struct HostHandle;
    struct Reader;
    struct Writer;

    static TestHost& Active();
    void makeActive();
    void prepareCall();
    void noteCallback(const char* name);
    void violation(std::string what);

    Handle newHandle(std::int32_t size);
    HostHandle* find(Handle h);
    void disposeHandle(Handle h);
    void relocateUnlockedHandles();
    void syncSizeFields();

    OSErr serveBuffers();
    void commitOutput();
    void retire(std::unique_ptr<GuardedBuffer>& buffer, std::unique_ptr<GuardedBuffer>& spare, bool intact);
    bool rectanglesEmpty() const;

    static Handle MakeDescriptorHandle(TestHost& host, Descriptor const& items);

    PluginEntry entry_;
    HostImage image_;
    VRect selection_{0, 0, 0, 0};
    bool use32Bit_ = false;

    FilterBlock record_{};
    HandleProcs handleProcs_{};
    SPBasicSuite basicSuite_{};
    BufferSuite bufferSuite_{};
    ChannelPortsSuite channelPortsSuite_{};
    ScriptingBlock scripting_{};
    ReadDescriptorProcs readProcs_{};
    WriteDescriptorProcs writeProcs_{};
    BigDocumentBlock bigDocument_{};
    AboutRecord about_{};
    int documentInfo_ = 0;

    std::intptr_t data_ = 0;
    std::set<HostHandle*> handles_;
    std::vector<std::unique_ptr<Reader>> readers_;
    std::vector<std::unique_ptr<Writer>> writers_;

    std::unique_ptr<GuardedBuffer> inBuffer_;
    std::unique_ptr<GuardedBuffer> outBuffer_;
    std::unique_ptr<GuardedBuffer> spareIn_;  // retired, for reuse without freshBuffers
    std::unique_ptr<GuardedBuffer> spareOut_;
    VRect servedOut_{0, 0, 0, 0};
    std::int16_t servedOutLo_ = 0;
    std::size_t servedOutPixel_ = 0;

    int fetchCount_ = 0;
    int suiteRequests_ = 0;
    int newHandleRequests_ = 0;
    std::vector<DescriptorKeyID> keyListSeen_;
    Descriptor written_;
    bool writerClosed_ = false;
    std::vector<std::string> violations_;
};

}  // namespace testhost
