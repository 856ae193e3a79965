// The engine driving the real kernel: audio comes through at every rate, parameter points reach
// the echo as plain values, and the audio thread allocates nothing.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "alloc_counter.h"
#include "processor/kernel_engine.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Render {
  double peak = 0;  // largest magnitude in the last quarter
  bool finite = true;
  bool failed = false;
};

// Buffers live outside the render so that the allocation probe sees only the engine.
std::vector<float> bufferL(4096), bufferR(4096);

Render render(tarnu::KernelEngine& engine, double rate, int frames, int block) {
  float* out[2] = {bufferL.data(), bufferR.data()};
  const float* in[2] = {bufferL.data(), bufferR.data()};
  Render result;
  for (int at = 0; at < frames; at += block) {
    const int n = std::min(block, frames - at);
    for (int i = 0; i < n; ++i)
      bufferL[i] = bufferR[i] = static_cast<float>(0.5 * std::sin(2 * kPi * 440 * (at + i) / rate));
    engine.processBlock(in, 2, out, 2, n);
    result.failed = result.failed || engine.processFailed;
    for (int i = 0; i < n; ++i) {
      result.finite = result.finite && std::isfinite(bufferL[i]) && std::isfinite(bufferR[i]);
      if (at + i >= frames * 3 / 4)
        result.peak = std::max(result.peak, static_cast<double>(std::fabs(bufferL[i])));
    }
  }
  return result;
}

TEST(EngineWithKernel, RendersAtEveryRateWithoutAllocating) {
  for (double rate : {48000.0, 44100.0, 96000.0, 8000.0}) {
    SCOPED_TRACE(rate);
    tarnu::KernelEngine engine;
    ASSERT_TRUE(engine.setup(rate, 4096));
    render(engine, rate, 512, 512);  // first blocks may touch pages; the probe starts after them
    tarnu_test::AllocProbe probe;
    Render r;
    for (int block : {1, 7, 128, 512, 4096}) {
      engine.pushParamNormalized(13, 0.7, 0);
      engine.processBlock(nullptr, 0, nullptr, 0, 0);
      r = render(engine, rate, static_cast<int>(rate / 10), block);
      EXPECT_FALSE(r.failed);
      EXPECT_TRUE(r.finite);
    }
    EXPECT_EQ(probe.count(), 0);
    EXPECT_GT(r.peak, 0.1);
  }
}

TEST(EngineWithKernel, PointsReachTheEchoAsPlainValues) {
  for (double rate : {48000.0, 44100.0}) {
    SCOPED_TRACE(rate);
    tarnu::KernelEngine engine;
    ASSERT_TRUE(engine.setup(rate, 512));
    render(engine, rate, 4096, 512);
    ASSERT_TRUE(engine.pushParamNormalized(12, 0.0, 0));  // dry off
    ASSERT_TRUE(engine.pushParamNormalized(13, 0.0, 0));  // wet off
    const Render r = render(engine, rate, static_cast<int>(rate / 2), 512);
    EXPECT_FALSE(r.failed);
    EXPECT_LT(r.peak, 1e-3);
    EXPECT_EQ(engine.paramValue(12), 0.0);
    EXPECT_EQ(engine.kernelShadow[13], 0.0);
  }
}

}  // namespace
