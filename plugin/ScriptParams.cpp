// The settings' exchange with the host's scripting system: read at every
// start, written back at every finish so that the host can record the run.
#include "FilterParameters.h"
#include "Globals.h"
#include "HostUtilities.h"
#include "ScriptKeys.h"

namespace {

// The parameter handle is never locked, so the host may move its block during
// any callback: each value is read into a local and stored through a fresh
// access to the record once the callback has returned. A read that reports
// an error leaves the field as it was.
void ReadBoolean(ReadDescriptorProcs const& procs, PIReadDescriptor reader, FilterBlock const& filterRecord,
                 std::uint8_t FilterParameters::*field) {
    Boolean value = 0;
    if (procs.readParamBoolean(reader, &value) == noErr) ParametersOf(filterRecord).*field = value;
}

void ReadInteger(ReadDescriptorProcs const& procs, PIReadDescriptor reader, FilterBlock const& filterRecord,
                 std::int32_t FilterParameters::*field) {
    std::int32_t value = 0;
    if (procs.readParamInteger(reader, &value) == noErr) ParametersOf(filterRecord).*field = value;
}

// Floats keep only single precision, the precision the run uses. A finite
// value too large for any float is refused, like a failed read, rather than
// recorded as an infinity the script never gave; infinities and NaN are
// values a float holds, and are taken as they are.
void ReadFloat(ReadDescriptorProcs const& procs, PIReadDescriptor reader, FilterBlock const& filterRecord,
               double FilterParameters::*field) {
    double value = 0.0;
    if (procs.readParamFloat(reader, &value) != noErr || BeyondFloatRange(value)) return;
    ParametersOf(filterRecord).*field = NearestFloat(value);
}

double FilterParameters::*FloatField(DescriptorKeyID key) {
    switch (key) {
    case keyScale1: return &FilterParameters::scale1;
    case keyScale2: return &FilterParameters::scale2;
    case keyScale3: return &FilterParameters::scale3;
    case keyScale4: return &FilterParameters::scale4;
    case keyScale5: return &FilterParameters::scale5;
    case keyLowPassGain: return &FilterParameters::lowPassGain;
    case keyIntensity: return &FilterParameters::intensity;
    default: return nullptr;
    }
}

void ReadKey(ReadDescriptorProcs const& procs, PIReadDescriptor reader, DescriptorKeyID key,
             FilterBlock const& filterRecord) {
    if (key == keyLuminosityMode)
        ReadBoolean(procs, reader, filterRecord, &FilterParameters::luminosityMode);
    else if (key == keyHalfOffset)
        ReadBoolean(procs, reader, filterRecord, &FilterParameters::halfOffset);
    else if (key == keyKernelKind)
        ReadInteger(procs, reader, filterRecord, &FilterParameters::kernelKind);
    else if (double FilterParameters::*field = FloatField(key))
        ReadFloat(procs, reader, filterRecord, field);
}

}  // namespace

OSErr ReadScriptParams(Globals* globals) {
    FilterBlock* filterRecord = globals->filterBlock;
    ScriptingBlock* scripting = filterRecord->scriptingBlock;
    if (!HostDescriptorAvailable(scripting, nullptr)) return noErr;

    ReadDescriptorProcs const& procs = *scripting->readProcs;
    // The host may mark the keys it found in the list it is given.
    DescriptorKeyID keys[kScriptKeyCount + 1];
    for (int i = 0; i <= kScriptKeyCount; ++i) keys[i] = kScriptKeyList[i];

    OSErr status = noErr;
    PIReadDescriptor reader = procs.openParamReader(scripting->descriptor, keys);
    if (reader != nullptr) {
        DescriptorKeyID key = 0;
        DescType type = 0;
        std::int32_t flags = 0;
        while (procs.nextParamKey(reader, &key, &type, &flags))
            ReadKey(procs, reader, key, *filterRecord);

        status = HostCloseReader(scripting, filterRecord->handleProcs, &reader);
        // A key missing from the descriptor is normal: the record keeps it.
        if (status != noErr && status != errMissingParameter) *globals->resultCell = status;
    }

    ParametersOf(*filterRecord).showDialog = HostPlayDialog(scripting) ? 1 : 0;
    return status;
}

OSErr WriteScriptParams(Globals* globals) {
    FilterBlock* filterRecord = globals->filterBlock;
    ScriptingBlock* scripting = filterRecord->scriptingBlock;
    if (!HostDescriptorAvailable(scripting, nullptr)) return noErr;
    // The finish does not create the record: when the host holds none (its
    // creation failed, or the host handed back a handle too short for it),
    // there is nothing to write.
    if (StoredParameters(*filterRecord) == nullptr) return noErr;

    WriteDescriptorProcs const& procs = *scripting->writeProcs;
    PIWriteDescriptor writer = procs.openParamWriter();
    if (writer == nullptr) return noErr;

    // Written from a copy: the host may move the record's block during any
    // of the writes, and reads the floats through the addresses it is given.
    FilterParameters const params = ParametersOf(*filterRecord);
    procs.writeParamBoolean(writer, keyLuminosityMode, params.luminosityMode);
    procs.writeParamBoolean(writer, keyHalfOffset, params.halfOffset);
    procs.writeParamInteger(writer, keyKernelKind, params.kernelKind);
    procs.writeParamFloat(writer, keyIntensity, &params.intensity);
    procs.writeParamFloat(writer, keyScale1, &params.scale1);
    procs.writeParamFloat(writer, keyScale2, &params.scale2);
    procs.writeParamFloat(writer, keyScale3, &params.scale3);
    procs.writeParamFloat(writer, keyScale4, &params.scale4);
    procs.writeParamFloat(writer, keyScale5, &params.scale5);
    procs.writeParamFloat(writer, keyLowPassGain, &params.lowPassGain);

    return HostCloseWriter(scripting, filterRecord->handleProcs, &writer);
}
