/*
 * Maps host depth codes to sample sizes and rejects host rows that would be read as misaligned
 * samples.
 */
#include "HostSamples.h"

#include <cstdint>
#include <stdexcept>

int BytesPerSample(int depthCode) {
    switch (depthCode) {
        case 0: return 1;
        case 1: return 2;
        case 2: return 4;
        default: throw std::invalid_argument("unknown sample depth");
    }
}

void CheckWholeSamples(void const* pixels, int rowBytes, int depthCode) {
    const int bytes = BytesPerSample(depthCode);
    // Example: a 16-bit buffer at an odd address, or rows 301 bytes apart, fails here.
    if (reinterpret_cast<std::uintptr_t>(pixels) % bytes != 0 || rowBytes % bytes != 0)
        throw std::invalid_argument("host rows do not start on whole samples");
}
