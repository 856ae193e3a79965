// One echo instance at its defaults and with every optional stage on: time per 128-frame
// block and the realtime factor (the block's 128/48000 s over that time).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "echo_params.h"
#include "kernel_abi.h"

namespace {

constexpr double BLOCK_SECONDS = 128.0 / 48000.0;

void runEcho(benchmark::State& st, bool everyStage) {
  const KernelAbi abi = kernelAbi();
  abi.runtimeInit();
  const auto handle = static_cast<uint32_t>(abi.create(128, 2, 2, 48000));
  float* in = nullptr;
  float* out = nullptr;
  size_t length = 0;
  abi.inputView(handle, &in, &length);
  abi.outputView(handle, &out, &length);
  if (handle == 0 || length != 256) {
    st.SkipWithError("kernel refused to create an instance");
    return;
  }
  if (everyStage) {
    for (const char* stage : {"verb.on", "sat.on", "comp.on"})
      abi.pushEvent(handle, KERNEL_EVENT_PARAMETER, 0, parameterIndex(stage), 1);
    abi.pushEvent(handle, KERNEL_EVENT_PARAMETER, 0, parameterIndex("mix.duck"), 0.5);
  }
  // 64 blocks of noise made up front, so the timing holds only the copy in and the echo.
  static float noise[64][256];
  uint32_t seed = 1u;
  for (auto& block : noise) {
    for (float& s : block) {
      seed = seed * 1664525u + 1013904223u;
      s = static_cast<float>(seed >> 9) / 8388608.0f - 0.5f;
    }
  }
  size_t next = 0;
  for (auto _ : st) {
    const float* source = noise[next++ & 63];
    for (int i = 0; i < 256; ++i) in[i] = source[i];
    benchmark::DoNotOptimize(abi.process(handle, 128));
    benchmark::DoNotOptimize(out[0]);
  }
  abi.destroy(handle);
  st.counters["realtime_x"] = benchmark::Counter(
      BLOCK_SECONDS * static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
}

void BM_EchoDefaults(benchmark::State& st) { runEcho(st, false); }
void BM_EchoEveryStage(benchmark::State& st) { runEcho(st, true); }

}  // namespace

BENCHMARK(BM_EchoDefaults)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_EchoEveryStage)->Unit(benchmark::kNanosecond);
BENCHMARK_MAIN();
