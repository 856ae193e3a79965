// One second of stereo audio through the engine and the real kernel, in 512-frame blocks, defaults.
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "identity_kernel.h"
#include "processor/kernel_engine.h"

namespace {

void run(benchmark::State& state, const KernelAbi& abi) {
  const double rate = static_cast<double>(state.range(0));
  constexpr int kBlock = 512;
  tarnu::KernelEngine engine{abi};
  if (!engine.setup(rate, kBlock)) {
    state.SkipWithError("setup failed");
    return;
  }
  std::vector<float> in(2 * kBlock), out(2 * kBlock);
  for (int i = 0; i < kBlock; ++i)
    in[i] = in[kBlock + i] = static_cast<float>(0.5 * std::sin(0.05 * i));
  const float* inputs[2] = {in.data(), in.data() + kBlock};
  float* outputs[2] = {out.data(), out.data() + kBlock};
  const int blocks = static_cast<int>(std::ceil(rate / kBlock));
  for (auto _ : state) {
    for (int b = 0; b < blocks; ++b) engine.processBlock(inputs, 2, outputs, 2, kBlock);
    benchmark::DoNotOptimize(out.data());
  }
  if (engine.processFailed) state.SkipWithError("processing failed");
}

// The echo itself, plus chunking and conversion.
void secondOfAudio(benchmark::State& state) { run(state, kernelAbi()); }

// The engine's own share: the same road with a kernel that only copies.
void secondOfAudioIdentityKernel(benchmark::State& state) { run(state, identity_kernel::abi()); }

}  // namespace

BENCHMARK(secondOfAudio)->Arg(48000)->Arg(44100)->Arg(96000)->Unit(benchmark::kMillisecond);
BENCHMARK(secondOfAudioIdentityKernel)
    ->Arg(48000)
    ->Arg(44100)
    ->Arg(96000)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
