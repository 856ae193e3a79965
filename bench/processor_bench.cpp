// Host-side cost of one second of stereo audio through the plug-in's VST 3 interface, at the
// kernel's own rate and at two converted rates, in 512-frame blocks with default parameters.
#include <cmath>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "component_rig.h"

using namespace component_test;

static void processOneSecond(benchmark::State& state) {
  const double rate = double(state.range(0));
  constexpr int32 kBlock = 512;
  ProcessorRig rig;
  if (!rig.open() || !rig.start(rate, kBlock)) {
    state.SkipWithError("the bundle does not load or set up");
    return;
  }
  StereoBuffers in(kBlock), out(kBlock);
  uint32_t noise = 1;
  for (int i = 0; i < kBlock; ++i) {
    noise = noise * 1664525u + 1013904223u;
    in.left[size_t(i)] = float(int32_t(noise) >> 8) / 8388608.0f * 0.5f;
    in.right[size_t(i)] = in.left[size_t(i)] * -0.5f;
  }
  const int blocks = int(std::ceil(rate / kBlock));
  for (auto _ : state) {
    for (int b = 0; b < blocks; ++b) rig.process(kBlock, in.channels, 2, out.channels, 2);
    benchmark::DoNotOptimize(out.left.data());
    benchmark::ClobberMemory();
  }
  // Each iteration is one second of audio: iterations per second is the realtime factor.
  state.counters["realtime_factor"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(processOneSecond)
    ->ArgName("rate")
    ->Arg(48000)
    ->Arg(44100)
    ->Arg(96000)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
