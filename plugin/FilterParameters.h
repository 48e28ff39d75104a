// The filter's settings, kept in the host's parameter handle from run to run.
#pragma once

#include <cstddef>
#include <cstdint>

#include "HostRecords.h"

struct FilterParameters {
    std::uint8_t showDialog;
    double scale1;  // gain of detail layer 1, the finest
    double scale2;
    double scale3;
    double scale4;
    double scale5;  // gain of detail layer 5, the coarsest
    std::int32_t kernelKind;  // 2: recursive Gaussian levels; any other value: a-trous levels
    double lowPassGain;
    std::uint8_t luminosityMode;
    std::uint8_t halfOffset;
    double intensity;  // percent
};

// Hosts and recorded settings depend on this layout on every target.
static_assert(sizeof(FilterParameters) == 80, "FilterParameters must stay 80 bytes");
static_assert(offsetof(FilterParameters, showDialog) == 0, "layout");
static_assert(offsetof(FilterParameters, scale1) == 8, "layout");
static_assert(offsetof(FilterParameters, scale2) == 16, "layout");
static_assert(offsetof(FilterParameters, scale3) == 24, "layout");
static_assert(offsetof(FilterParameters, scale4) == 32, "layout");
static_assert(offsetof(FilterParameters, scale5) == 40, "layout");
static_assert(offsetof(FilterParameters, kernelKind) == 48, "layout");
static_assert(offsetof(FilterParameters, lowPassGain) == 56, "layout");
static_assert(offsetof(FilterParameters, luminosityMode) == 64, "layout");
static_assert(offsetof(FilterParameters, halfOffset) == 65, "layout");
static_assert(offsetof(FilterParameters, intensity) == 72, "layout");

// The run takes the record's doubles in single precision. A plain conversion
// of a finite double beyond float's range is undefined behaviour; these give
// what IEEE rounding to nearest gives, for every double.
//
// True for a finite value whose nearest float would be infinite.
bool BeyondFloatRange(double value);
// The float nearest to value: infinite past float's range (see
// BeyondFloatRange), NaN and infinities as they are.
float NearestFloat(double value);

// Every field but showDialog, which keeps what the allocator delivered.
void SetDefaultParameters(FilterParameters& params);

// The record behind the filter record's parameter handle, or null when the
// handle holds none: no handle, a purged block, or a block shorter than the
// record (settings of another version, a faulty host). The handle is never
// locked, so the record is reached afresh at each access.
FilterParameters* StoredParameters(FilterBlock const& filterRecord);

// The record behind a handle that StoredParameters has found to hold one in
// this call.
inline FilterParameters& ParametersOf(FilterBlock const& filterRecord) {
    return *reinterpret_cast<FilterParameters*>(*filterRecord.parameters);
}
