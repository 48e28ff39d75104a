#include "FilterParameters.h"

#include <cmath>
#include <limits>

#include "HostUtilities.h"

namespace {

constexpr double kLargestFloat = std::numeric_limits<float>::max();  // (2 - 2^-23) * 2^127
// Halfway from the largest float to 2^128: a tie, which rounds to the even
// neighbour 2^128, past which a float cannot go. Every magnitude from here
// up rounds to infinity; every one below rounds to a finite float.
constexpr double kFirstInfiniteMagnitude = 0x1.ffffffp127;

}  // namespace

bool BeyondFloatRange(double value) {
    return std::isfinite(value) && std::fabs(value) >= kFirstInfiniteMagnitude;
}

float NearestFloat(double value) {
    const float sign = std::signbit(value) ? -1.0f : 1.0f;
    const double magnitude = std::fabs(value);
    if (magnitude >= kFirstInfiniteMagnitude) return sign * std::numeric_limits<float>::infinity();  // infinities too
    if (magnitude > kLargestFloat) return sign * std::numeric_limits<float>::max();  // rounds down to it
    return static_cast<float>(value);  // within range, or NaN
}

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
