/*
 * Detects the widest vector path once, during static initialisation, and WidestPath returns it
 * capped by a limit that tests can lower; ippTestWidestPath reports the uncapped result.
 */
#include "ipp_cpu.h"
#include "ipp_rows.h"

namespace {

ipprows::Path Detect() {
    __builtin_cpu_init();
    // GCC's checks include the operating system's support for the wide
    // registers.
    if (!__builtin_cpu_supports("avx2")) return ipprows::kBaseline;
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq"))
        return ipprows::kAvx512;
    return ipprows::kAvx2;
}

const ipprows::Path detected = Detect();
int limit = ipprows::kAvx512;

}  // namespace

ipprows::Path ipprows::WidestPath() { return detected < limit ? detected : Path(limit); }

int ippTestWidestPath() { return detected; }
// A negative argument removes the cap by restoring the widest path.
void ippTestLimitPaths(int widest) { limit = widest < 0 ? ipprows::kAvx512 : widest; }
