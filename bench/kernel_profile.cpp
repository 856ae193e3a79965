// A fixed run of the echo through its entry points, for instruction profiles
// (valgrind --tool=callgrind build/bench/kernel_profile [defaults|every-stage] [blocks]):
// the instructions of the run divided by its frames are the cost per frame.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "echo_params.h"
#include "kernel_abi.h"

int main(int argc, char** argv) {
  const bool everyStage = argc > 1 && std::strcmp(argv[1], "every-stage") == 0;
  const long blocks = argc > 2 ? std::atol(argv[2]) : 2000;
  const KernelAbi abi = kernelAbi();
  abi.runtimeInit();
  const auto handle = static_cast<uint32_t>(abi.create(128, 2, 2, 48000));
  float* in = nullptr;
  float* out = nullptr;
  size_t length = 0;
  abi.inputView(handle, &in, &length);
  abi.outputView(handle, &out, &length);
  if (handle == 0 || length != 256) return 1;
  if (everyStage)
    for (const char* stage : {"verb.on", "sat.on", "comp.on"})
      abi.pushEvent(handle, KERNEL_EVENT_PARAMETER, 0, parameterIndex(stage), 1);
  uint32_t seed = 1u;
  double sum = 0;
  for (long b = 0; b < blocks; ++b) {
    for (int i = 0; i < 256; ++i) {
      seed = seed * 1664525u + 1013904223u;
      in[i] = static_cast<float>(seed >> 9) / 8388608.0f - 0.5f;
    }
    if (!kernelStatusOk(abi.process(handle, 128))) return 1;
    sum += out[0];
  }
  std::printf("%s: %ld blocks of 128 frames (%g)\n", everyStage ? "every stage" : "defaults",
              blocks, sum);
  return 0;
}
