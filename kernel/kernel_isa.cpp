// The instruction set choice, made at load time: the audio thread only reads it.
#include "kernel_isa.h"

#include <cstdlib>
#include <cstring>

#include "simd_paths.h"

namespace {

bool chooseAvx2() {
#if TARNU_KERNEL_SSE2 && defined(__x86_64__) && defined(__GNUC__)
  const char* baseline = std::getenv("TARNU_KERNEL_BASELINE");
  if (baseline != nullptr && std::strcmp(baseline, "1") == 0) return false;
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
#else
  return false;
#endif
}

const bool useAvx2 = chooseAvx2();

}  // namespace

bool kernelUsesAvx2() { return useAvx2; }
