/*
 * Records each filter call's database, settings and five gains in a process-wide list, then passes
 * the call on to a swappable behaviour, which by default inverts every sample. Runs() and
 * Behaviour() return function-local statics. Reset() clears the list and restores the inversion,
 * so that runs don't carry over between tests.
 */
#include "RecordingRun.h"

#include <cstdint>
#include <cstring>

namespace recording {

std::vector<Run>& Runs() {
    static std::vector<Run> runs;
    return runs;
}

std::function<void(PS_Database&, Equalizer_Params&)>& Behaviour() {
    static std::function<void(PS_Database&, Equalizer_Params&)> behaviour = InvertSamples;
    return behaviour;
}

void Reset() {
    Runs().clear();
    Behaviour() = InvertSamples;
}

void InvertSamples(PS_Database& db, Equalizer_Params&) {
    const int sampleBytes = db.depthCode == 0 ? 1 : db.depthCode == 1 ? 2 : 4;
    const std::size_t count = static_cast<std::size_t>(db.width) * db.planeCount;
    for (int y = 0; y < db.height; ++y) {
        // Rows advance by the row steps, so padding past width × planes samples is never touched.
        const unsigned char* src = static_cast<const unsigned char*>(db.srcPixels) + std::ptrdiff_t(y) * db.srcRowBytes;
        unsigned char* dst = static_cast<unsigned char*>(db.dstPixels) + std::ptrdiff_t(y) * db.dstRowBytes;
        for (std::size_t i = 0; i < count; ++i) {
            if (sampleBytes == 4) {
                float v;
                std::memcpy(&v, src + 4 * i, 4);
                v = 1.0f - v;
                std::memcpy(dst + 4 * i, &v, 4);
            } else {
                for (int b = 0; b < sampleBytes; ++b) dst[sampleBytes * i + b] = static_cast<unsigned char>(~src[sampleBytes * i + b]);
            }
        }
    }
}

}  // namespace recording

void Dravolimex(PS_Database& database, Equalizer_Params& settings) {
    recording::Run run{database, settings, {}};
    std::memcpy(run.gains, settings.gains, sizeof run.gains);
    // The run is recorded before the behaviour runs, so a behaviour that throws still leaves its
    // run listed.
    recording::Runs().push_back(run);
    recording::Behaviour()(database, settings);
}
