#include "ipp_cpu.h"
#include "ipp_rows.h"

namespace {

bool DetectAvx2() {
#if defined(_WIN32)
    // GCC keeps the stack of 64-bit Windows code 16-byte aligned, yet may
    // spill 32-byte vectors with aligned moves: the wide copies could fault.
    return false;
#else
    __builtin_cpu_init();
    // GCC's check includes the operating system's support for the wide
    // registers.
    return __builtin_cpu_supports("avx2");
#endif
}

const bool hasAvx2 = DetectAvx2();
bool baselineOnly = false;

}  // namespace

bool ipprows::UseAvx2() { return hasAvx2 && !baselineOnly; }

bool ippTestHasWidePaths() { return hasAvx2; }
void ippTestBaselineOnly(bool on) { baselineOnly = on; }
