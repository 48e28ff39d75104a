#include "Globals.h"

#include "FilterParameters.h"
#include "HostUtilities.h"

namespace {

// Whatever the host wrote into the out pointer counts, even when it also
// reports a failure; a host that writes nothing, or has no basic suite,
// leaves the suite missing.
template <typename Suite>
const Suite* RequestSuite(Globals* globals, const char* name, std::int32_t version) {
    const SPBasicSuite* basic = globals->filterBlock->basicSuite;
    const void* suite = nullptr;
    if (basic == nullptr || basic->requestSuite(name, version, &suite) != 0)
        *globals->resultCell = errPlugInHostInsufficient;
    return static_cast<const Suite*>(suite);
}

}  // namespace

void InitGlobals(char* record) {
    Globals* globals = reinterpret_cast<Globals*>(record);
    globals->documentCopy = globals->filterBlock->documentInfo;
    for (BufferID& buffer : globals->proxyBuffers) buffer = nullptr;

    globals->channelPortsSuite =
        RequestSuite<ChannelPortsSuite>(globals, kChannelPortsSuiteName, kChannelPortsSuiteVersion);
    globals->bufferSuite = RequestSuite<BufferSuite>(globals, kBufferSuiteName, kBufferSuiteVersion);

    ValidateParameters(globals);
}

void ValidateParameters(Globals* globals) {
    FilterBlock* filterRecord = globals->filterBlock;
    if (StoredParameters(*filterRecord) != nullptr) return;  // taken as it stands

    // A handle too short to hold the record holds none: it is made the
    // record's size and gets the defaults, as a new one does.
    const std::int32_t size = static_cast<std::int32_t>(sizeof(FilterParameters));
    Handle& handle = filterRecord->parameters;
    if (handle == nullptr)
        handle = HostNewHandle(filterRecord->handleProcs, size);
    else
        HostSetHandleSize(filterRecord->handleProcs, handle, size);  // checked below
    if (StoredParameters(*filterRecord) == nullptr) {
        *globals->resultCell = memFullErr;
        return;
    }
    SetDefaultParameters(ParametersOf(*filterRecord));
}
