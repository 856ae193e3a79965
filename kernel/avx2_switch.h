// The one switch between the baseline and the AVX2 paths, for the kernel and the host's rate
// converter alike: AVX2 where the processor has it, unless TARNU_KERNEL_BASELINE=1 in the
// environment keeps the baseline, so both can be checked on one machine. Header-only, since the
// converter links no kernel; internal linkage, so no copy built for AVX2 can stand in for it.
#pragma once

#include <cstdlib>
#include <cstring>

static inline bool avx2PathsChosen() {
#if defined(__x86_64__) && defined(__GNUC__)
  const char* baseline = std::getenv("TARNU_KERNEL_BASELINE");
  if (baseline != nullptr && std::strcmp(baseline, "1") == 0) return false;
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
#else
  return false;
#endif
}
