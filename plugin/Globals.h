// The plug-in's state between calls, and the routines behind each selector.
#pragma once

#include <cstddef>
#include <cstdint>

#include "HostRecords.h"
#include "HostUtilities.h"

#if defined(_WIN32)
#define DRAVOLIMEX_EXPORT __declspec(dllexport)
#else
#define DRAVOLIMEX_EXPORT __attribute__((visibility("default")))
#endif

// Lives in the host's data handle; locked only for the length of a call.
struct Globals {
    std::int16_t* resultCell;  // the first two fields are refreshed by AllocateGlobals
    FilterBlock* filterBlock;
    void* documentCopy;
    const ChannelPortsSuite* channelPortsSuite;
    const BufferSuite* bufferSuite;
    BufferID proxyBuffers[4];
};

// AllocateGlobals refreshes the first two fields through its own view of them.
static_assert(offsetof(Globals, resultCell) == offsetof(GlobalsHeader, resultCell) &&
                  offsetof(Globals, filterBlock) == offsetof(GlobalsHeader, filterBlock),
              "Globals must start with the fields AllocateGlobals refreshes");

// The basic suite of the current call.
extern SPBasicSuite* sSPBasic;

extern "C" DRAVOLIMEX_EXPORT void PluginMain(std::int16_t selector, void* record,
                                             std::intptr_t* data, std::int16_t* result);

void InitGlobals(char* globals);
void ValidateParameters(Globals* globals);
void DoParameters(Globals* globals);
void DoPrepare(Globals* globals);
void DoStart(Globals* globals);
void DoContinue();
void DoFinish(Globals* globals);
void ReleaseProxyMemory(Globals* globals);

OSErr ReadScriptParams(Globals* globals);
OSErr WriteScriptParams(Globals* globals);

// Thrown by a selector that has stored its result code and must end the call
// at once, leaving the globals handle locked.
struct EndCallLocked {};
