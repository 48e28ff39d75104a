// Setting up the host's records and suites, and the document it offers.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TestHostInternals.h"

namespace testhost {

namespace {

// The one host whose call is in progress, set by makeActive; each callback reaches its host only
// through Active(), and the destructor clears it so a late callback aborts instead of reaching a
// destroyed host.
TestHost* activeHost = nullptr;

constexpr SPErr kSuiteNotFound = 0x53214664;  // 'S!Fd'

// Saturates a 32-bit coordinate into 16 bits: 40000 becomes 32767 and -40000 becomes -32768, so a
// document too large for the old record still reports the largest size it can.
std::int16_t Clamp16(std::int32_t v) {
    return static_cast<std::int16_t>(std::min<std::int32_t>(std::max<std::int32_t>(v, -32768), 32767));
}

}  // namespace

HostImage::HostImage(std::int32_t w, std::int32_t h, std::int32_t p, std::int32_t d)
    : width(w), height(h), planes(p), depth(d) {
    // Every sample starts at zero; an 8x8 image with 3 planes at depth 8 has 24-byte rows and 192
    // bytes in all.
    bytes.assign(rowBytes() * static_cast<std::size_t>(h), 0);
}

// The dimensions are set before sizing because rowBytes() reads them; resize is given no fill
// value, unlike the constructor's assign.
HostImage HostImage::Unfilled(std::int32_t w, std::int32_t h, std::int32_t p, std::int32_t d) {
    HostImage image;
    image.width = w;
    image.height = h;
    image.planes = p;
    image.depth = d;
    image.bytes.resize(image.rowBytes() * static_cast<std::size_t>(h));
    return image;
}

// The offset is row, then pixel, then plane. With depth 16, 3 planes and width 4, a row is 24
// bytes and a pixel 6, so sample(2, 1, 1) is 24 + 12 + 2 = 38 bytes in. The caller keeps x, y and
// plane inside the image.
unsigned char* HostImage::sample(std::int32_t x, std::int32_t y, std::int32_t plane) {
    return bytes.data() + static_cast<std::size_t>(y) * rowBytes() +
           static_cast<std::size_t>(x) * pixelBytes() + static_cast<std::size_t>(plane) * sampleBytes();
}

const unsigned char* HostImage::sample(std::int32_t x, std::int32_t y, std::int32_t plane) const {
    // The cast only reaches the shared address arithmetic; nothing is written through it.
    return const_cast<HostImage*>(this)->sample(x, y, plane);
}

// Points each callback table at the static Callbacks and the filter record at this host's own
// blocks, so the record holds addresses of members for the host's lifetime.
TestHost::TestHost(PluginEntry entry) : entry_(entry) {

    handleProcs_.newProc = Callbacks::NewHandle;
    handleProcs_.disposeProc = Callbacks::DisposeHandle;
    handleProcs_.getSizeProc = Callbacks::GetHandleSize;
    handleProcs_.setSizeProc = Callbacks::SetHandleSize;
    handleProcs_.lockProc = Callbacks::LockHandle;
    handleProcs_.unlockProc = Callbacks::UnlockHandle;

    basicSuite_.requestSuite = Callbacks::RequestSuite;
    basicSuite_.releaseSuite = Callbacks::ReleaseSuite;
    bufferSuite_.allocateBuffer = Callbacks::AllocateBuffer;
    bufferSuite_.disposeBuffer = Callbacks::DisposeBuffer;
    channelPortsSuite_.countLevels = Callbacks::CountLevels;

    readProcs_.openParamReader = Callbacks::OpenReader;
    readProcs_.closeParamReader = Callbacks::CloseReader;
    readProcs_.nextParamKey = Callbacks::NextKey;
    readProcs_.readParamInteger = Callbacks::ReadInteger;
    readProcs_.readParamFloat = Callbacks::ReadFloat;
    readProcs_.readParamBoolean = Callbacks::ReadBoolean;
    writeProcs_.openParamWriter = Callbacks::OpenWriter;
    writeProcs_.closeParamWriter = Callbacks::CloseWriter;
    writeProcs_.writeParamInteger = Callbacks::WriteInteger;
    writeProcs_.writeParamFloat = Callbacks::WriteFloat;
    writeProcs_.writeParamBoolean = Callbacks::WriteBoolean;

    scripting_.playMode = 0;
    scripting_.recordMode = 0;

    record_.handleProcs = &handleProcs_;
    record_.fetchBuffers = Callbacks::FetchBuffers;
    record_.scriptingBlock = &scripting_;
    record_.documentInfo = &documentInfo_;
    record_.basicSuite = &basicSuite_;
    record_.bigDocument = &bigDocument_;
    about_.basicSuite = &basicSuite_;

    // An 8x8, three-plane, 8-bit default document, so the size fields hold a real image before any
    // setImage.
    setImage(HostImage(8, 8, 3, 8));
}

TestHost::~TestHost() {
    inBuffer_.reset();
    outBuffer_.reset();
    // Each live handle owns its block (master) and the handle record itself; both are freed here.
    for (HostHandle* h : handles_) {
        delete[] h->master;
        delete h;
    }
    // Clears the active pointer only if it is this host, so another host's call stays active.
    if (activeHost == this) activeHost = nullptr;
}

TestHost& TestHost::Active() {
    // Callbacks carry no context, so one arriving with no active host cannot be served and ends
    // the process with a message.
    if (activeHost == nullptr) {
        std::fputs("test host: a callback came outside any call\n", stderr);
        std::abort();
    }
    return *activeHost;
}

void TestHost::noteCallback(const char* name) {
    // Runs at the start of every callback: unlocked blocks move only when this callback's name is
    // listed, and onCallback then runs and may throw into the plug-in's call.
    if (!failures.moveBlocksIn.empty() && failures.moveBlocksIn.count(name) != 0) relocateUnlockedHandles();
    if (failures.onCallback) failures.onCallback(name);
}

void TestHost::violation(std::string what) {
    violations_.push_back(std::move(what));
}

void TestHost::setImage(HostImage image) {
    image_ = std::move(image);
    // A new document is selected whole; VRect is top, left, bottom, right.
    selection_ = VRect{0, 0, image_.height, image_.width};
    syncSizeFields();
}

void TestHost::setSelection(VRect selection) {
    selection_ = selection;
    syncSizeFields();
}

void TestHost::setUse32BitCoordinates(bool use) {
    use32Bit_ = use;
    syncSizeFields();
}

// The 16-bit fields hold what fits; the big-document block holds the truth.
void TestHost::syncSizeFields() {
    // imageSize is (height, width), the same order as imageSize32 below.
    record_.imageSize = Point16{Clamp16(image_.height), Clamp16(image_.width)};
    record_.planes = static_cast<std::int16_t>(image_.planes);
    record_.depth = image_.depth;
    record_.filterRect = Rect16{Clamp16(selection_.top), Clamp16(selection_.left),
                                Clamp16(selection_.bottom), Clamp16(selection_.right)};
    bigDocument_.pluginUsing32BitCoordinates = use32Bit_ ? 1 : 0;
    bigDocument_.imageSize32 = VPoint{image_.height, image_.width};
    bigDocument_.filterRect32 = selection_;
}

VRect TestHost::inRect() const {
    // Reads the rectangle from whichever fields the plug-in was told to use: the 32-bit ones when
    // the flag is set, otherwise the 16-bit record widened.
    if (bigDocument_.pluginUsing32BitCoordinates) return bigDocument_.inRect32;
    const Rect16& r = record_.inRect;
    return VRect{r.top, r.left, r.bottom, r.right};
}

VRect TestHost::outRect() const {
    if (bigDocument_.pluginUsing32BitCoordinates) return bigDocument_.outRect32;
    const Rect16& r = record_.outRect;
    return VRect{r.top, r.left, r.bottom, r.right};
}

SPErr TestHost::Callbacks::RequestSuite(const char* name, std::int32_t version, const void** suite) {
    TestHost& host = Active();
    host.noteCallback("requestSuite");
    ++host.suiteRequests_;

    SuiteState state = SuiteState::Missing;
    const void* offered = nullptr;
    // Only these two suites, at exactly these versions, are offered. A Failing suite is still
    // written to *suite but reported as not found; a Missing one leaves *suite untouched.
    if (std::strcmp(name, kChannelPortsSuiteName) == 0 && version == kChannelPortsSuiteVersion) {
        state = host.failures.channelPortsSuite;
        offered = &host.channelPortsSuite_;
    } else if (std::strcmp(name, kBufferSuiteName) == 0 && version == kBufferSuiteVersion) {
        state = host.failures.bufferSuite;
        offered = &host.bufferSuite_;
    }
    if (state == SuiteState::Missing) return kSuiteNotFound;
    *suite = offered;
    return state == SuiteState::Present ? 0 : kSuiteNotFound;
}

SPErr TestHost::Callbacks::ReleaseSuite(const char*, std::int32_t) {
    TestHost& host = Active();
    host.noteCallback("releaseSuite");
    // Every release is recorded as a violation, yet success is returned.
    host.violation("released a suite");
    return 0;
}

OSErr TestHost::Callbacks::AllocateBuffer(std::int32_t, BufferID* buffer) {
    Active().noteCallback("allocateBuffer");
    *buffer = nullptr;
    // Every allocation fails with a null buffer and memFullErr, which is why any dispose is a
    // violation.
    return memFullErr;
}

void TestHost::Callbacks::DisposeBuffer(BufferID*) {
    TestHost& host = Active();
    host.noteCallback("disposeBuffer");
    host.violation("disposed of a buffer the host never allocated");
}

SPErr TestHost::Callbacks::CountLevels(void*, std::int32_t* levels) {
    Active().noteCallback("countLevels");
    *levels = 0;
    return 0;
}

void TestHost::makeActive() {
    // Must precede entering the plug-in so its callbacks find this host.
    activeHost = this;
}

}  // namespace testhost
