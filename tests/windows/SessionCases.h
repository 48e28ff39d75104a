// Whole filter sessions through a loaded module, identical on every build:
// the Windows module under Wine must give the native module's bytes.
#pragma once

#include <string>
#include <vector>

namespace session {

struct SessionCase {
    const char* name;  // also the reference file's name
    int depth;         // 8, 16 or 32 bits per sample
    std::vector<std::string> settings;  // KEY=VALUE, as the host program takes them
};

// Both decomposition kinds at each depth.
const std::vector<SessionCase>& Cases();

// Runs parameters, prepare, start, continue and finish on the case's image
// and returns the output buffer's bytes. Throws std::runtime_error when the
// plug-in reports a failure or breaks the host protocol.
std::vector<unsigned char> RunCase(const SessionCase& c, const std::string& modulePath);

}  // namespace session
