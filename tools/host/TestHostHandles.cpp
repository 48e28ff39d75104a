// The host's handle procedures, and the moving of unlocked blocks (between
// calls, and during chosen callbacks) that makes a plug-in's stale pointer
// show.
#include <cstring>

#include "TestHostInternals.h"

namespace testhost {

namespace {

constexpr unsigned char kFreshMemory = 0xCD;  // what a new block holds
constexpr unsigned char kFreedMemory = 0xDD;  // what a moved block leaves behind

// Allocates at least one byte, so a zero-size handle still owns a block that delete[] can free,
// filled with kFreshMemory so that bytes read before being written show a known pattern.
Ptr NewBlock(std::int32_t size) {
    const std::size_t bytes = size > 0 ? static_cast<std::size_t>(size) : 1;
    Ptr block = new char[bytes];
    std::memset(block, kFreshMemory, bytes);
    return block;
}

}  // namespace

// A negative size yields null and registers nothing. The returned Handle is the address of the
// record's master field, which stays fixed while relocation and resizing re-point master.
Handle TestHost::newHandle(std::int32_t size) {
    if (size < 0) return nullptr;
    HostHandle* h = new HostHandle;
    h->master = NewBlock(size);
    h->size = size;
    handles_.insert(h);
    return &h->master;
}

// Scans the records linearly, comparing each master address; returns null for any handle not made
// by newHandle or already disposed.
TestHost::HostHandle* TestHost::find(Handle h) {
    for (HostHandle* candidate : handles_)
        if (&candidate->master == h) return candidate;
    return nullptr;
}

void TestHost::disposeHandle(Handle h) {
    HostHandle* handle = find(h);
    if (handle == nullptr) {
        violation("disposed of a handle the host does not know");
        return;
    }
    delete[] handle->master;
    handles_.erase(handle);
    delete handle;
}

// Each unlocked block moves to a new allocation, so a plug-in that kept *h across a call without
// locking now holds freed memory; locked blocks keep their address.
void TestHost::relocateUnlockedHandles() {
    for (HostHandle* h : handles_) {
        if (h->locked) continue;
        Ptr moved = NewBlock(h->size);
        std::memcpy(moved, h->master, static_cast<std::size_t>(h->size));
        // Scribbled over before it is freed, so that a stale read shows in
        // a build without AddressSanitizer too.
        std::memset(h->master, kFreedMemory, static_cast<std::size_t>(h->size));
        delete[] h->master;
        h->master = moved;
    }
}

// data_ is the cell handed to the plug-in with each call; the result is false when the address
// stored there belongs to no known handle.
bool TestHost::globalsLocked() const {
    for (HostHandle* h : handles_)
        if (reinterpret_cast<std::intptr_t>(&h->master) == data_) return h->locked;
    return false;
}

// Returns -1 for an unknown handle, where the GetHandleSize callback returns 0.
std::int32_t TestHost::handleSize(Handle h) {
    HostHandle* handle = find(h);
    return handle != nullptr ? handle->size : -1;
}

void TestHost::setParameterBytes(const void* bytes, std::int32_t size) {
    if (record_.parameters != nullptr) disposeHandle(record_.parameters);
    record_.parameters = newHandle(size);
    if (record_.parameters != nullptr && size > 0)
        std::memcpy(*record_.parameters, bytes, static_cast<std::size_t>(size));
}

void TestHost::dropParameters() {
    if (record_.parameters != nullptr) disposeHandle(record_.parameters);
    record_.parameters = nullptr;
}

Handle TestHost::Callbacks::NewHandle(std::int32_t size) {
    TestHost& host = Active();
    host.noteCallback("newProc");
    // Ordinals count every request from 1, refused ones included: with failNewHandle holding 2,
    // the second request gets null and the third gets a handle.
    const int ordinal = ++host.newHandleRequests_;
    if (host.failures.failNewHandle.count(ordinal) != 0) return nullptr;
    return host.newHandle(size);
}

void TestHost::Callbacks::DisposeHandle(Handle h) {
    TestHost& host = Active();
    host.noteCallback("disposeProc");
    host.disposeHandle(h);
}

std::int32_t TestHost::Callbacks::GetHandleSize(Handle h) {
    TestHost& host = Active();
    host.noteCallback("getSizeProc");
    HostHandle* handle = host.find(h);
    return handle != nullptr ? handle->size : 0;
}

OSErr TestHost::Callbacks::SetHandleSize(Handle h, std::int32_t size) {
    TestHost& host = Active();
    host.noteCallback("setSizeProc");
    HostHandle* handle = host.find(h);
    // Any of these conditions reports memFullErr and leaves the block and its size untouched.
    if (handle == nullptr || handle->locked || size < 0 || host.failures.failSetHandleSize) return memFullErr;
    // Resizing always moves the block and keeps the first min(old, new) bytes: growing 4 bytes to
    // 8 copies 4 and leaves 4 bytes of kFreshMemory.
    Ptr resized = NewBlock(size);
    std::memcpy(resized, handle->master,
                static_cast<std::size_t>(size < handle->size ? size : handle->size));
    delete[] handle->master;
    handle->master = resized;
    handle->size = size;
    return noErr;
}

Ptr TestHost::Callbacks::LockHandle(Handle h, Boolean) {
    TestHost& host = Active();
    host.noteCallback("lockProc");
    // Returns before the lookup, so the handle stays unlocked and may still move.
    if (host.failures.failLock) return nullptr;
    HostHandle* handle = host.find(h);
    if (handle == nullptr) {
        host.violation("locked a handle the host does not know");
        return nullptr;
    }
    // The lock is a flag, not a count: after two locks, one UnlockHandle lets the block move
    // again. moveHigh is ignored.
    handle->locked = true;
    return handle->master;
}

void TestHost::Callbacks::UnlockHandle(Handle h) {
    TestHost& host = Active();
    host.noteCallback("unlockProc");
    HostHandle* handle = host.find(h);
    if (handle == nullptr) {
        host.violation("unlocked a handle the host does not know");
        return;
    }
    handle->locked = false;
}

}  // namespace testhost
