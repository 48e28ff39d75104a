// The start request: read the settings, have the host deliver the pixels of
// the filter rectangle, and run the filter over them.
#include <cstdint>

#include "Dravolimex.h"
#include "FilterParameters.h"
#include "Globals.h"
#include "HostUtilities.h"
#include "ZoImage.h"

namespace {

// Depth codes of the run for 8, 16 and 32 bits per sample; -1 for a depth
// the filter does not handle.
int DepthCode(std::int32_t depth) {
    switch (depth) {
    case 8: return 0;
    case 16: return 1;
    case 32: return 2;
    default: return -1;
    }
}

// The filter handles one plane or three: colour documents give their first
// three planes, and a document of two planes (grey with transparency) or of
// one gives its first plane only.
int PlanesToFilter(std::int16_t planes) {
    return planes >= 3 ? 3 : 1;
}

// A stored record is taken as it is, whatever it holds: a value past float's
// range reaches the run as infinite.
Equalizer_Params MakeSettings(FilterParameters const& params, int planes, float (&gains)[5]) {
    gains[0] = NearestFloat(params.scale1);
    gains[1] = NearestFloat(params.scale2);
    gains[2] = NearestFloat(params.scale3);
    gains[3] = NearestFloat(params.scale4);
    gains[4] = NearestFloat(params.scale5);

    Equalizer_Params settings;
    // Only 2 names the recursive Gaussian levels; every other value, the
    // default 0 included, runs the a-trous levels. The record keeps the
    // value as it is, so recorded settings replay unchanged.
    settings.kernelType = params.kernelKind == 2 ? Kernel::GAUSSIAN : Kernel::ATROUS;
    settings.gains = gains;
    settings.lowPassGain = NearestFloat(params.lowPassGain);
    settings.intensity = NearestFloat(params.intensity);
    settings.luminanceOnly = planes == 3 && params.luminosityMode != 0;
    settings.halfOffset = params.halfOffset != 0;
    return settings;
}

// The host's buffers cover the filter rectangle, so the run's size is the
// rectangle's, whatever the image size.
void FilterRectangle(Globals* globals) {
    FilterBlock* filterRecord = globals->filterBlock;
    std::int16_t* result = globals->resultCell;

    const int depthCode = DepthCode(filterRecord->depth);
    if (depthCode < 0) {
        *result = filterBadMode;
        return;
    }
    if (filterRecord->planes < 1) {
        *result = filterBadParameters;
        return;
    }

    const VRect rect = GetFilterRect();
    SetInRect(rect);
    SetOutRect(rect);

    const int planes = PlanesToFilter(filterRecord->planes);
    filterRecord->inLoPlane = 0;
    filterRecord->outLoPlane = 0;
    filterRecord->inHiPlane = static_cast<std::int16_t>(planes - 1);
    filterRecord->outHiPlane = static_cast<std::int16_t>(planes - 1);

    const std::int64_t width = std::int64_t(rect.right) - rect.left;
    const std::int64_t height = std::int64_t(rect.bottom) - rect.top;
    if (width <= 0 || height <= 0) return;  // nothing selected: nothing to filter

    const OSErr status = filterRecord->fetchBuffers();
    if (status != noErr) {
        *result = status;
        return;
    }
    if (filterRecord->inData == nullptr || filterRecord->outData == nullptr) {
        *result = memFullErr;
        return;
    }

    PS_Database database;
    database.srcPixels = filterRecord->inData;
    database.dstPixels = filterRecord->outData;
    database.planeCount = planes;
    database.srcRowBytes = filterRecord->inRowBytes;
    database.dstRowBytes = filterRecord->outRowBytes;
    database.width = static_cast<int>(width);
    database.height = static_cast<int>(height);
    database.depthCode = depthCode;

    float gains[5];
    Equalizer_Params settings = MakeSettings(ParametersOf(*filterRecord), planes, gains);
    Dravolimex(database, settings);
}

}  // namespace

void DoStart(Globals* globals) {
    ValidateParameters(globals);
    FilterBlock* filterRecord = globals->filterBlock;
    if (StoredParameters(*filterRecord) == nullptr) return;

    ReadScriptParams(globals);  // a failed close has stored its status
    globals->documentCopy = filterRecord->documentInfo;
    ReleaseProxyMemory(globals);
    if (*globals->resultCell != noErr) return;

    try {
        FilterRectangle(globals);
    } catch (NO_MEMORY_ERROR const&) {
        *globals->resultCell = memFullErr;
        throw EndCallLocked();
    }
}
