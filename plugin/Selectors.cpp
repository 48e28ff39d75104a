#include "FilterParameters.h"
#include "Globals.h"
#include "HostUtilities.h"

void DoParameters(Globals* globals) {
    ValidateParameters(globals);
    FilterBlock* filterRecord = globals->filterBlock;
    if (StoredParameters(*filterRecord) == nullptr) return;
    ParametersOf(*filterRecord).showDialog = 1;
}

void DoPrepare(Globals* globals) {
    ValidateParameters(globals);
}

void DoContinue() {
    // The whole image was filtered in the start: ask for nothing more.
    const VRect empty{0, 0, 0, 0};
    SetInRect(empty);
    SetOutRect(empty);
}

void DoFinish(Globals* globals) {
    WriteScriptParams(globals);  // a failed write leaves the run itself a success
}

void ReleaseProxyMemory(Globals* globals) {
    static const int releaseOrder[4] = {2, 1, 0, 3};
    for (int index : releaseOrder) {
        BufferID& buffer = globals->proxyBuffers[index];
        if (buffer != nullptr) {
            globals->bufferSuite->disposeBuffer(&buffer);
            buffer = nullptr;
        }
    }
}
