#include "ipp_cpu.h"
#include "ipp_rows.h"

namespace {

bool DetectAvx2() {
    __builtin_cpu_init();
    // GCC's check includes the operating system's support for the wide
    // registers.
    return __builtin_cpu_supports("avx2");
}

const bool hasAvx2 = DetectAvx2();
bool baselineOnly = false;

}  // namespace

bool ipprows::UseAvx2() { return hasAvx2 && !baselineOnly; }

bool ippTestHasWidePaths() { return hasAvx2; }
void ippTestBaselineOnly(bool on) { baselineOnly = on; }
