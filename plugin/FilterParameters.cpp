#include "FilterParameters.h"

#include "HostUtilities.h"

void SetDefaultParameters(FilterParameters& params) {
    params.scale1 = 1.0;
    params.scale2 = 1.0;
    params.scale3 = 1.0;
    params.scale4 = 1.0;
    params.scale5 = 1.0;
    params.kernelKind = 0;
    params.halfOffset = 0;
    params.lowPassGain = 1.0;
    params.luminosityMode = 1;
    params.intensity = 75.0;
}

FilterParameters* StoredParameters(FilterBlock const& filterRecord) {
    Handle handle = filterRecord.parameters;
    if (handle == nullptr || *handle == nullptr) return nullptr;
    if (HostGetHandleSize(filterRecord.handleProcs, handle) < std::int32_t(sizeof(FilterParameters)))
        return nullptr;
    return reinterpret_cast<FilterParameters*>(*handle);
}
