// The host-rate converter through the engine with an identity kernel: what goes in comes out
// delayed by the reported latency, and each event reaches the kernel once, on its own frame.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "identity_kernel.h"
#include "processor/kernel_engine.h"

namespace {

using tarnu::KernelEngine;

constexpr double kPi = 3.14159265358979323846;

class Converter : public ::testing::Test {
 protected:
  void SetUp() override { identity_kernel::clearLog(); }

  // Runs host frames [start, start + frames) of signal through the engine in blocks of `block`.
  template <typename Signal>
  std::vector<float> render(Signal signal, int total, int block) {
    std::vector<float> out(static_cast<size_t>(total) * 2);
    std::vector<float> inL(block), inR(block), outL(block), outR(block);
    for (int at = 0; at < total; at += block) {
      const int n = std::min(block, total - at);
      for (int i = 0; i < n; ++i) {
        inL[i] = signal(at + i);
        inR[i] = -inL[i];
      }
      const float* in[2] = {inL.data(), inR.data()};
      float* o[2] = {outL.data(), outR.data()};
      engine.processBlock(in, 2, o, 2, n);
      EXPECT_FALSE(engine.processFailed);
      for (int i = 0; i < n; ++i) {
        out[2 * (at + i)] = outL[i];
        out[2 * (at + i) + 1] = outR[i];
      }
    }
    return out;
  }
  void silence(int frames, int block) {
    render([](int) { return 0.0f; }, frames, block);
  }

  KernelEngine engine{identity_kernel::abi()};
};

TEST_F(Converter, ConstantPassesUnchangedAfterTheLatency) {
  for (double rate : {44100.0, 96000.0, 8000.0, 4000000.0}) {
    SCOPED_TRACE(rate);
    ASSERT_TRUE(engine.setup(rate, 512));
    const int latency = engine.latencySamples();
    std::vector<float> out = render([](int) { return 0.5f; }, 4000, 173);
    for (int i = 0; i < 16; ++i)
      ASSERT_EQ(out[2 * i], 0.0f) << i;  // nothing before the first kernel output
    for (int i = latency + 40; i < 4000; ++i) {
      ASSERT_NEAR(out[2 * i], 0.5f, 2e-6) << i;
      ASSERT_NEAR(out[2 * i + 1], -0.5f, 2e-6) << i;
    }
  }
}

TEST_F(Converter, SineComesOutDelayedByTheReportedLatency) {
  for (double rate : {44100.0, 96000.0, 8000.0}) {
    SCOPED_TRACE(rate);
    ASSERT_TRUE(engine.setup(rate, 512));
    const int latency = engine.latencySamples();
    const double w = 2.0 * kPi * 1000.0 / rate;
    const int total = static_cast<int>(rate / 5);
    std::vector<float> out =
        render([w](int i) { return static_cast<float>(std::sin(w * i)); }, total, 512);
    // Best delay on a grid of 1/100 frame near the latency (at 8 kHz the tone repeats every 8
    // frames).
    double bestDelay = -1, bestError = 1e300;
    for (int k = 100 * (latency - 3); k <= 100 * (latency + 2); ++k) {
      const double d = k / 100.0;
      double err = 0;
      for (int i = total / 2; i < total; ++i) {
        const double e = out[2 * i] - std::sin(w * (i - d));
        err += e * e;
      }
      if (err < bestError) bestError = err, bestDelay = d;
    }
    EXPECT_LE(bestDelay, latency);
    EXPECT_GT(bestDelay, latency - 1);
    const double rms = std::sqrt(bestError / (total / 2));
    EXPECT_LT(rms, 5e-3);  // the 32-tap filters' pass-band error near 8 kHz's Nyquist is about 4e-3
  }
}

TEST_F(Converter, EachPointReachesTheKernelOnceOnItsOwnFrame) {
  ASSERT_TRUE(engine.setup(44100, 512));
  const int blocks[] = {1, 7, 128, 512, 33, 300, 2, 511};
  std::vector<uint64_t> hostFrames;
  std::vector<float> values;
  uint64_t at = 0;
  for (int round = 0; round < 20; ++round)
    for (int n : blocks) {
      const float value = static_cast<float>(hostFrames.size() % 97) / 100.0f;
      ASSERT_TRUE(engine.pushParamNormalized(13, value, n / 2));
      hostFrames.push_back(at + static_cast<uint64_t>(n / 2));
      values.push_back(value);
      silence(n, n);
      at += static_cast<uint64_t>(n);
    }
  silence(2048, 512);  // let the last points through

  const identity_kernel::State& k = identity_kernel::state();
  ASSERT_EQ(k.logged, static_cast<int>(hostFrames.size()));
  for (size_t i = 0; i < hostFrames.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(k.log[i].parameter, 13u);
    EXPECT_EQ(k.log[i].value, values[i]);
    EXPECT_EQ(k.log[i].kernelFrame, (hostFrames[i] * 48000 + 22050) / 44100);
  }
  EXPECT_EQ(engine.events.count, 0);
}

TEST_F(Converter, PointAtOneSecondLandsOnItsKernelFrame) {
  ASSERT_TRUE(engine.setup(44100, 512));
  silence(44100, 441);
  ASSERT_TRUE(engine.pushParamNormalized(9, 0.75, 100));
  silence(2048, 512);
  const identity_kernel::State& k = identity_kernel::state();
  ASSERT_EQ(k.logged, 1);
  EXPECT_EQ(k.log[0].kernelFrame, 48109u);
}

TEST_F(Converter, EmptyBlockKeepsCarriedOverPointsForTheKernel) {
  ASSERT_TRUE(engine.setup(44100, 512));
  silence(1024, 512);
  ASSERT_TRUE(engine.pushParamNormalized(9, 0.75, 500));  // its kernel frame is not rendered yet
  silence(512, 512);
  ASSERT_EQ(engine.events.count, 1);
  EXPECT_EQ(identity_kernel::state().logged, 0);
  engine.processBlock(nullptr, 0, nullptr, 0, 0);
  EXPECT_EQ(engine.paramValue(9), 0.75);
  silence(512, 512);
  const identity_kernel::Slot* slot = identity_kernel::slotFor(engine.kernelHandle);
  EXPECT_EQ(slot->held[9], 0.75f);
}

TEST_F(Converter, KernelFailureLatchesSilenceUntilTheNextSetup) {
  ASSERT_TRUE(engine.setup(96000, 256));
  silence(1024, 256);
  std::vector<float> l(256, 1.0f), r(256, 1.0f);
  const float* in[2] = {l.data(), r.data()};
  float* out[2] = {l.data(), r.data()};

  identity_kernel::state().failProcess = true;
  engine.processBlock(in, 2, out, 2, 256);
  identity_kernel::state().failProcess = false;
  EXPECT_TRUE(engine.processFailed);
  EXPECT_TRUE(engine.rateAdapterFailed);
  for (int i = 0; i < 3; ++i) {
    std::fill(l.begin(), l.end(), 1.0f);
    engine.processBlock(in, 2, out, 2, 256);
    EXPECT_TRUE(engine.processFailed);
    EXPECT_EQ(l[100], 0.0f);
  }
  // A block larger than the setup is refused before the converter and latches nothing new.
  std::vector<float> big(257);
  float* bigOut[1] = {big.data()};
  engine.processBlock(nullptr, 0, bigOut, 1, 257);

  engine.drainRuntimeDiagnostics();
  ASSERT_EQ(engine.diagnostics.count, 5u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(engine.diagnostics.entries[i].code, 2u);
  EXPECT_EQ(engine.diagnostics.entries[4].code, 4u);

  ASSERT_TRUE(engine.setup(96000, 256));
  EXPECT_FALSE(engine.rateAdapterFailed);
  silence(256, 256);
  EXPECT_FALSE(engine.processFailed);
}

// The converter's output is defined bit for bit like the kernel's: every build (for another
// machine, or a faster converter) must give the same samples. FNV-1a 64 over both channels'
// output bytes of a noisy chirp, both ways through the converter, in blocks of varying size,
// taken from the baseline x86-64 build, on the baseline and the AVX2 paths. A last-bit change in a
// double sum seldom survives the float32 rounding, so scripts/check-march.sh also looks for fused
// instructions directly.
TEST_F(Converter, OutputBitsMatchTheirChecksums) {
  struct Case {
    double rate;
    uint64_t checksum;
  };
  const Case cases[] = {{44100, 0x825e8241f1dd74b1u},
                        {96000, 0x501997837b07c9d1u},
                        {8000, 0x7ac67c010b9fcba1u},
                        {192000, 0x4cfe23320a31abb1u}};
  __builtin_cpu_init();
  const bool avx2 = __builtin_cpu_supports("avx2") != 0;
  for (const Case& c : cases)
    for (bool withAvx2 : {false, avx2}) {
      SCOPED_TRACE(std::to_string(c.rate) + (withAvx2 ? " AVX2" : " baseline"));
      ASSERT_TRUE(engine.setup(c.rate, 512));
      engine.converter.avx2 = withAvx2;
      uint32_t noise = 7;
      std::vector<float> out;
      const int blocks[] = {512, 1, 300, 77, 512, 128};
      int at = 0;
      for (int round = 0; round < 30; ++round)
        for (int n : blocks) {
          std::vector<float> part = render(
              [&noise, at](int i) {
                noise = noise * 1664525u + 1013904223u;
                // A triangle chirp (no library call, so the signal is the same everywhere) plus
                // noise.
                const double t = static_cast<double>(at + i);
                const double phase = t * t * 1e-7 - std::floor(t * t * 1e-7);
                const double triangle = 4.0 * std::fabs(phase - 0.5) - 1.0;
                return static_cast<float>(0.6 * triangle +
                                          static_cast<double>(noise >> 9) / 16777216.0 - 0.25);
              },
              n, n);
          out.insert(out.end(), part.begin(), part.end());
          at += n;
        }
      uint64_t hash = 0xcbf29ce484222325u;
      const auto* bytes = reinterpret_cast<const unsigned char*>(out.data());
      for (size_t b = 0; b < out.size() * sizeof(float); ++b)
        hash = (hash ^ bytes[b]) * 0x100000001b3u;
      EXPECT_EQ(hash, c.checksum) << std::hex << hash;
    }
}

TEST(PolyphaseTable, CutOffFollowsTheLowerRateAndRowsSumToOne) {
  KernelEngine engine{identity_kernel::abi()};
  ASSERT_TRUE(engine.setup(96000, 64));
  const float* in = engine.converter.inputFilterTable.get();
  const float* out = engine.converter.outputFilterTable.get();
  // Full band: phase 0 is the centre sample alone. Half band: its neighbours carry weight.
  EXPECT_NEAR(out[15], 1.0f, 1e-6);
  EXPECT_NEAR(out[14], 0.0f, 1e-6);
  EXPECT_GT(in[14], 0.1f);
  EXPECT_LT(in[15], 0.6f);
  EXPECT_EQ(in[0], 0.0f);  // the window closes at both ends
  EXPECT_EQ(in[31], 0.0f);
  for (const float* table : {in, out})
    for (int p = 0; p < 1024; ++p) {
      double sum = 0;
      for (int t = 0; t < 32; ++t) sum += table[p * 32 + t];
      ASSERT_NEAR(sum, 1.0, 1e-6) << p;
    }
}

}  // namespace
