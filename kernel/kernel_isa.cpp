// The instruction set choice, made at load time: the audio thread only reads it.
#include "kernel_isa.h"

#include "avx2_switch.h"
#include "simd_paths.h"

namespace {

bool chooseAvx2() {
#if TARNU_KERNEL_SSE2
  return avx2PathsChosen();
#else
  return false;
#endif
}

const bool useAvx2 = chooseAvx2();

}  // namespace

bool kernelUsesAvx2() { return useAvx2; }
