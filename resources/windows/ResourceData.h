// The module's binary resources, built byte by byte in the host's formats.
#pragma once

#include "ResourceWriter.h"

namespace resources {

// "PIPL" 16000: what the host reads to list, enable and call the filter.
Bytes PropertyList();

// "AETE" 16000: the scripting event and parameters offered to the host.
Bytes Terminology();

// VS_VERSION_INFO (type 16, id 1). Generated rather than written in the
// resource script because windres stores an empty value with a terminator.
Bytes VersionInfo();

}  // namespace resources
