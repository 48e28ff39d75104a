// The plug-in side's routines for globals, handles, scripting and rectangles:
// thin wrappers over the host's callbacks that every selector shares.
#pragma once

#include <cstddef>
#include <cstdint>

#include "HostRecords.h"

// The record the host passed to the current call. The rectangle routines
// read the filter record through it; the plug-in sets it on every call.
extern FilterBlock* gFilterRecord;

// A plug-in's globals record starts with these two fields: AllocateGlobals
// refreshes them on every call, because the host's cells and records may
// live at different addresses from one call to the next.
struct GlobalsHeader {
    std::int16_t* resultCell;
    FilterBlock* filterBlock;
};

typedef void (*GlobalsInitializer)(char* globals);

// Returns the locked globals record kept in the handle in `*data`, creating
// the handle and running `init` on the new record when `*data` is zero.
// Clears the result cell first. Null when the record cannot be created or
// locked.
Ptr AllocateGlobals(std::int16_t* result, FilterBlock* filterRecord, HandleProcs* procs,
                    std::size_t size, std::intptr_t* data, GlobalsInitializer init);

// Unlocks and disposes of the globals handle in `*data` and clears the cell,
// so that the next AllocateGlobals creates the record afresh.
void ReleaseGlobals(HandleProcs* procs, std::intptr_t* data);

// Handle routines: through the host's procedures when it offers them, else
// through a master-pointer handle of our own.
Handle HostNewHandle(HandleProcs* procs, std::int32_t size);
void HostDisposeHandle(HandleProcs* procs, Handle h);
// The size in bytes of the block behind a handle; 0 for a null handle.
std::int32_t HostGetHandleSize(HandleProcs* procs, Handle h);
// Resizes the block, keeping what fits; on failure the block is as it was.
OSErr HostSetHandleSize(HandleProcs* procs, Handle h, std::int32_t size);
Ptr HostLockHandle(HandleProcs* procs, Handle h, Boolean moveHigh);
void HostUnlockHandle(HandleProcs* procs, Handle h);

// Scripting. Closing the reader returns the host's close status; closing the
// writer stores the new descriptor and returns noErr.
bool HostDescriptorAvailable(ScriptingBlock* block, Boolean* hostIsNewer);
OSErr HostCloseReader(ScriptingBlock* block, HandleProcs* procs, PIReadDescriptor* reader);
OSErr HostCloseWriter(ScriptingBlock* block, HandleProcs* procs, PIWriteDescriptor* writer);
bool HostPlayDialog(ScriptingBlock* block);

// Rectangles, in the 32-bit fields of the big-document block when the
// plug-in uses them, else in the filter record's 16-bit fields.
VRect GetFilterRect();
void SetInRect(VRect rect);
void SetOutRect(VRect rect);
