#include <cstdlib>
#include <limits>

#include "HostUtilities.h"

namespace {

// Without host procedures a handle is our own master pointer to a block from
// the C allocator, with the block's size beside it; the block never moves
// while the handle lives, so locking is only a dereference.
struct SystemHandle {
    Ptr master;  // first, so the handle is the address of the record
    std::int32_t size;
};

SystemHandle* SystemHandleOf(Handle h) { return reinterpret_cast<SystemHandle*>(h); }

Ptr NewSystemBlock(std::int32_t size) {
    return static_cast<Ptr>(std::malloc(size > 0 ? static_cast<std::size_t>(size) : 1));
}

Handle NewSystemHandle(std::int32_t size) {
    if (size < 0) return nullptr;
    SystemHandle* h = static_cast<SystemHandle*>(std::malloc(sizeof(SystemHandle)));
    if (h == nullptr) return nullptr;
    h->master = NewSystemBlock(size);
    if (h->master == nullptr) {
        std::free(h);
        return nullptr;
    }
    h->size = size;
    return &h->master;
}

void DisposeSystemHandle(Handle h) {
    std::free(*h);
    std::free(SystemHandleOf(h));
}

OSErr SetSystemHandleSize(Handle h, std::int32_t size) {
    if (size < 0) return memFullErr;
    SystemHandle* handle = SystemHandleOf(h);
    Ptr resized = static_cast<Ptr>(std::realloc(handle->master, size > 0 ? static_cast<std::size_t>(size) : 1));
    if (resized == nullptr) return memFullErr;  // the old block stays as it was
    handle->master = resized;
    handle->size = size;
    return noErr;
}

}  // namespace

Handle HostNewHandle(HandleProcs* procs, std::int32_t size) {
    return procs != nullptr ? procs->newProc(size) : NewSystemHandle(size);
}

void HostDisposeHandle(HandleProcs* procs, Handle h) {
    if (h == nullptr) return;
    if (procs != nullptr)
        procs->disposeProc(h);
    else
        DisposeSystemHandle(h);
}

std::int32_t HostGetHandleSize(HandleProcs* procs, Handle h) {
    if (h == nullptr) return 0;
    return procs != nullptr ? procs->getSizeProc(h) : SystemHandleOf(h)->size;
}

OSErr HostSetHandleSize(HandleProcs* procs, Handle h, std::int32_t size) {
    if (h == nullptr) return nilHandleErr;
    return procs != nullptr ? procs->setSizeProc(h, size) : SetSystemHandleSize(h, size);
}

Ptr HostLockHandle(HandleProcs* procs, Handle h, Boolean moveHigh) {
    if (h == nullptr) return nullptr;
    return procs != nullptr ? procs->lockProc(h, moveHigh) : *h;
}

void HostUnlockHandle(HandleProcs* procs, Handle h) {
    if (h != nullptr && procs != nullptr) procs->unlockProc(h);
}

Ptr AllocateGlobals(std::int16_t* result, FilterBlock* filterRecord, HandleProcs* procs,
                    std::size_t size, std::intptr_t* data, GlobalsInitializer init) {
    if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return nullptr;

    const bool create = *data == 0;
    Handle h = create ? HostNewHandle(procs, static_cast<std::int32_t>(size))
                      : reinterpret_cast<Handle>(*data);
    if (h == nullptr) return nullptr;

    Ptr globals = HostLockHandle(procs, h, false);
    if (globals == nullptr) {
        if (create) HostDisposeHandle(procs, h);
        return nullptr;
    }

    GlobalsHeader* header = reinterpret_cast<GlobalsHeader*>(globals);
    header->resultCell = result;
    header->filterBlock = filterRecord;
    *result = noErr;

    if (create) {
        // Stored before the initialiser runs, so the host keeps (and can
        // release) the handle even when initialisation ends in an exception.
        *data = reinterpret_cast<std::intptr_t>(h);
        init(globals);
    }
    return globals;
}

void ReleaseGlobals(HandleProcs* procs, std::intptr_t* data) {
    Handle h = reinterpret_cast<Handle>(*data);
    if (h == nullptr) return;
    HostUnlockHandle(procs, h);
    HostDisposeHandle(procs, h);
    *data = 0;
}
