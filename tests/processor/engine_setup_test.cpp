// Engine setup against host formats at and past the limits, latency, and the parameter hand-off.
#include <cmath>
#include <limits>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "identity_kernel.h"
#include "processor/kernel_engine.h"

namespace {

using tarnu::KernelEngine;

class EngineSetup : public ::testing::Test {
 protected:
  void SetUp() override { identity_kernel::clearLog(); }
  KernelEngine engine{identity_kernel::abi()};
};

const tarnu_runtime_diagnostic& lastEntry(const KernelEngine& e) {
  return e.diagnostics.entries[e.diagnostics.count - 1];
}

TEST_F(EngineSetup, AcceptedFormatsStoreTheExactRateAndSizeTheConverter) {
  struct Case {
    double rate;
    int block;
    uint64_t num, den;
    bool converts;
    uint64_t fifoFrames;
    int latency;
  } cases[] = {
      {44100, 512, 44100, 1, true, 1544, 35},
      {48000, 512, 48000, 1, false, 1544, 0},
      {44100.5, 64, 88201, 2, true, 200, 35},
      {8000, 4096, 8000, 1, true, 24640, 20},
      {96000, 1, 96000, 1, true, 65, 56},
      {4000000, 16384, 4000000, 1, true, 49160, 1683},
      {48000.0000004, 128, 48000, 1, false, 392, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.block));
    ASSERT_TRUE(engine.setup(c.rate, c.block));
    EXPECT_TRUE(engine.ready);
    EXPECT_EQ(engine.rateNum, c.num);
    EXPECT_EQ(engine.rateDen, c.den);
    EXPECT_EQ(engine.hostSampleRate, static_cast<double>(c.num) / static_cast<double>(c.den));
    EXPECT_EQ(engine.maxBlockFrames, c.block);
    EXPECT_EQ(engine.rateConversionActive, c.converts);
    EXPECT_EQ(engine.converter.fifoFrames, c.fifoFrames);
    EXPECT_EQ(engine.latencySamples(), c.latency);
  }
  EXPECT_EQ(engine.diagnostics.count, 0u);
}

TEST_F(EngineSetup, RefusedFormatsRecordAndPrintAndKeepTheInstance) {
  ASSERT_TRUE(engine.setup(48000, 256));
  const uint32_t handle = engine.kernelHandle;
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double rate;
    int block;
    const char* line;
    bool ceiling;
  } cases[] = {
      {0, 512, "sampleRate=0, maxBlockFrames=512", false},
      {-44100, 512, "sampleRate=-44100, maxBlockFrames=512", false},
      {4000000.5, 512, "sampleRate=4000000.5, maxBlockFrames=512", false},
      {std::nan(""), 512, "sampleRate=nan, maxBlockFrames=512", false},
      {inf, 512, "sampleRate=inf, maxBlockFrames=512", false},
      {48000, 0, "sampleRate=48000, maxBlockFrames=0", false},
      {48000, 16385, "sampleRate=48000, maxBlockFrames=16385", true},
  };
  uint32_t expectedCount = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(engine.setup(c.rate, c.block));
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string first =
        std::string("tarnu-plugin-shell: rejected host format (") + c.line + ")\n";
    const std::string ceiling =
        "tarnu-plugin-shell: maxBlockFrames exceeds the 16384-frame ceiling; render long fixtures as a LOOP of "
        "<=16384-frame blocks rather than declaring the whole fixture as one block\n";
    EXPECT_EQ(err, c.ceiling ? first + ceiling : first);
    EXPECT_FALSE(engine.ready);
    ASSERT_EQ(engine.diagnostics.count, ++expectedCount);
    const tarnu_runtime_diagnostic& d = lastEntry(engine);
    EXPECT_EQ(d.code, 14u);
    EXPECT_EQ(d.severity, 2);
    EXPECT_EQ(d.phase, 5);
    EXPECT_STREQ(d.message, "host processing configuration is invalid");
    EXPECT_EQ(engine.kernelHandle, handle);
    EXPECT_EQ(engine.hostSampleRate, 48000);
    EXPECT_EQ(engine.maxBlockFrames, 256);
  }
}

TEST_F(EngineSetup, OversizedConverterFifoFailsQuietly) {
  for (auto [rate, block] : {std::pair<double, int>{0.000001, 1}, {750, 16384}}) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(engine.setup(rate, block));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(engine.ready);
    EXPECT_STREQ(lastEntry(engine).message, "host rate requires unsupported SRC FIFO capacity");
    EXPECT_EQ(lastEntry(engine).code, 14u);
  }
  EXPECT_TRUE(engine.setup(750, 16383));  // 1048576 frames still fit
}

TEST_F(EngineSetup, OutOfMemoryFailsSetupInsteadOfThrowing) {
  ASSERT_TRUE(engine.setup(48000, 64));
  // Leave 8 MB of address space: far less than the 24 MB of buffers 750 Hz needs.
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  ASSERT_GT(pages, 0);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
  rlimit tight = old;
  tight.rlim_cur =
      static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (8u << 20);
  ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
  const bool ok = engine.setup(750, 16383);
  setrlimit(RLIMIT_AS, &old);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(engine.ready);
  EXPECT_EQ(lastEntry(engine).code, 14u);
  EXPECT_STREQ(lastEntry(engine).message, "host rate requires unsupported SRC FIFO capacity");
  EXPECT_TRUE(engine.setup(48000, 64));  // the engine recovers once memory is there
}

TEST_F(EngineSetup, RuntimeStartsOnceAndEachSetupReplacesTheInstance) {
  KernelEngine other{identity_kernel::abi()};
  ASSERT_TRUE(engine.setup(48000, 128));
  ASSERT_TRUE(other.setup(44100, 128));
  EXPECT_EQ(identity_kernel::state().runtimeInits, 1);
  EXPECT_EQ(identity_kernel::state().sinkInstalls, 1);

  const uint32_t first = engine.kernelHandle;
  const int destroys = identity_kernel::state().destroys;
  ASSERT_TRUE(engine.setup(96000, 128));
  EXPECT_EQ(identity_kernel::state().destroys, destroys + 1);
  EXPECT_EQ(identity_kernel::state().lastDestroyed, first);
  EXPECT_NE(engine.kernelHandle, first);
  EXPECT_EQ(identity_kernel::state().runtimeInits, 1);
}

TEST_F(EngineSetup, FailedCreationRecordsBothEntriesAndPrints) {
  identity_kernel::state().failCreate = true;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(engine.setup(44100, 64));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "tarnu-plugin-shell: kernel setup failed at 44100 Hz\n");
  EXPECT_EQ(engine.kernelHandle, 0u);
  ASSERT_EQ(engine.diagnostics.count, 2u);
  EXPECT_EQ(engine.diagnostics.entries[0].code, 1u);
  EXPECT_EQ(engine.diagnostics.entries[0].severity, 3);
  EXPECT_STREQ(engine.diagnostics.entries[0].message, "product kernel instance creation failed");
  EXPECT_EQ(engine.diagnostics.entries[1].code, 15u);
  EXPECT_STREQ(engine.diagnostics.entries[1].message, "kernel runtime is unavailable after setup");

  // A block on an engine that is not ready is silent and recorded as fatal.
  float l[16], r[16];
  std::fill(l, l + 16, 1.0f);
  std::fill(r, r + 16, 1.0f);
  float* out[2] = {l, r};
  engine.processBlock(nullptr, 0, out, 2, 16);
  EXPECT_TRUE(engine.processFailed);
  EXPECT_EQ(l[15] + r[0], 0.0f);
  engine.drainRuntimeDiagnostics();
  EXPECT_EQ(lastEntry(engine).code, 4u);
  EXPECT_EQ(lastEntry(engine).severity, 3);
}

TEST_F(EngineSetup, RestoredValuesReachTheKernelAtFrameZeroOfTheNextBlock) {
  engine.setParamValue(3, 0.7);
  engine.setParamValue(25, 0.3);
  EXPECT_EQ(engine.paramValue(3), 0.7);
  EXPECT_EQ(engine.paramValue(25), 0.0);
  engine.setVariation(-4);
  EXPECT_EQ(engine.variation(), 0);
  engine.setVariation(42);
  EXPECT_EQ(engine.variation(), 19);

  // Values survive setup; the fresh instance gets every value that differs from its defaults.
  ASSERT_TRUE(engine.setup(48000, 128));
  engine.setParamValue(0, 90);
  float buf[2][32] = {};
  float* out[2] = {buf[0], buf[1]};
  engine.processBlock(nullptr, 0, out, 2, 32);
  const identity_kernel::State& k = identity_kernel::state();
  ASSERT_EQ(k.logged, 2);
  EXPECT_EQ(k.log[0].parameter, 0u);
  EXPECT_EQ(k.log[0].value, 90.0f);
  EXPECT_EQ(k.log[1].parameter, 3u);
  EXPECT_EQ(k.log[1].value, 0.7f);
  EXPECT_EQ(k.log[1].kernelFrame, 0u);
  EXPECT_EQ(engine.kernelShadow[3], 0.7);

  // Nothing is sent again while the kernel holds the values.
  engine.processBlock(nullptr, 0, out, 2, 32);
  EXPECT_EQ(k.logged, 2);
}

}  // namespace
