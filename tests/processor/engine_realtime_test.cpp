// The audio-thread side of the engine never allocates, at any rate and block size.
#include <vector>

#include <gtest/gtest.h>

#include "alloc_counter.h"
#include "identity_kernel.h"
#include "processor/kernel_engine.h"

namespace {

TEST(EngineRealtime, BlocksFlushesAndParameterChangesAllocateNothing) {
  const int sizes[] = {1, 7, 128, 512, 4096, 16384};
  std::vector<float> in(2 * 16384, 0.25f), out(3 * 16384);
  const float* inputs[2] = {in.data(), in.data() + 16384};
  float* outputs[3] = {out.data(), out.data() + 16384, out.data() + 2 * 16384};

  for (double rate : {44100.0, 48000.0, 96000.0, 8000.0}) {
    SCOPED_TRACE(rate);
    tarnu::KernelEngine engine{identity_kernel::abi()};
    ASSERT_TRUE(engine.setup(rate, 16384));
    identity_kernel::clearLog();

    tarnu_test::AllocProbe probe;
    for (int round = 0; round < 3; ++round)
      for (int frames : sizes) {
        for (int p = 0; p < 40; ++p)
          engine.pushParamNormalized(static_cast<unsigned>(p % 25), p / 40.0, (p * frames) / 40);
        engine.pushNoteOn(60, 0.9, frames - 1);
        engine.setParamValue(3, 0.1 * round);
        engine.processBlock(inputs, 2, outputs, 3, frames);
        EXPECT_FALSE(engine.processFailed);
        engine.pushParamNormalized(13, 0.3, 0);
        engine.processBlock(nullptr, 0, nullptr, 0, 0);
        engine.processBlock(inputs, 1, outputs, 2, frames);
      }
    EXPECT_EQ(probe.count(), 0);
    EXPECT_GT(identity_kernel::state().logged, 0);
  }
}

}  // namespace
