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
    if (filterRecord->parameters != nullptr) return;  // taken as it stands

    filterRecord->parameters =
        HostNewHandle(filterRecord->handleProcs, static_cast<std::int32_t>(sizeof(FilterParameters)));
    if (filterRecord->parameters == nullptr) {
        *globals->resultCell = memFullErr;
        return;
    }
    SetDefaultParameters(ParametersOf(*filterRecord));
}
