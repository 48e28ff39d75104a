#include "HostUtilities.h"

bool HostDescriptorAvailable(ScriptingBlock* block, Boolean* hostIsNewer) {
    if (hostIsNewer != nullptr) *hostIsNewer = false;
    if (block == nullptr) return false;
    const ReadDescriptorProcs* read = block->readProcs;
    const WriteDescriptorProcs* write = block->writeProcs;
    return read != nullptr && write != nullptr && read->openParamReader != nullptr &&
           read->closeParamReader != nullptr && read->nextParamKey != nullptr &&
           read->readParamInteger != nullptr && read->readParamFloat != nullptr &&
           read->readParamBoolean != nullptr && write->openParamWriter != nullptr &&
           write->closeParamWriter != nullptr && write->writeParamInteger != nullptr &&
           write->writeParamFloat != nullptr && write->writeParamBoolean != nullptr;
}

OSErr HostCloseReader(ScriptingBlock* block, HandleProcs* procs, PIReadDescriptor* reader) {
    const OSErr status = block->readProcs->closeParamReader(*reader);
    // The descriptor has been consumed; the plug-in releases it.
    HostDisposeHandle(procs, block->descriptor);
    block->descriptor = nullptr;
    *reader = nullptr;
    return status;
}

OSErr HostCloseWriter(ScriptingBlock* block, HandleProcs* procs, PIWriteDescriptor* writer) {
    HostDisposeHandle(procs, block->descriptor);
    block->descriptor = nullptr;

    // The descriptor just written is the host's to record; a status from
    // the host's close is not a failure of the plug-in's run.
    Handle written = nullptr;
    block->writeProcs->closeParamWriter(*writer, &written);
    block->descriptor = written;
    block->recordMode = 0;
    *writer = nullptr;
    return noErr;
}

bool HostPlayDialog(ScriptingBlock* block) {
    return block->playMode == kPlayDisplayDialog;
}
