// A stand-in for the filter run, linked into the plug-in tests in place of
// the real one: it records what the start handed over and touches exactly
// the pixels the database describes, so that a wrong size or row step shows
// as a write outside the host's buffers.
#pragma once

#include <functional>
#include <vector>

#include "Dravolimex.h"

namespace recording {

struct Run {
    PS_Database database;
    Equalizer_Params settings;
    float gains[5];
};

std::vector<Run>& Runs();

// Replaces what the run does after recording; the default inverts every
// sample (8- and 16-bit: bitwise; float: 1 - v).
std::function<void(PS_Database&, Equalizer_Params&)>& Behaviour();
void InvertSamples(PS_Database& database, Equalizer_Params& settings);

void Reset();

}  // namespace recording
