// Blocks through the processor: parameter points, flushes, silence flags and refused blocks.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "component_rig.h"

using namespace component_test;

namespace {

constexpr ParamID kMixWet = 13;
constexpr ParamID kProgramChange = 25;
constexpr ParamID kFactoryPresets = 0x3F010001;  // the program list's program-change parameter

class ComponentProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.open()) << rig.error;
    ASSERT_TRUE(rig.start(48000, 512));
  }

  bool stateHas(const std::string& member) { return rig.state().find(member) != std::string::npos; }

  ProcessorRig rig;
};

}  // namespace

TEST_F(ComponentProcess, FlushStoresPointsWithoutAudioAndReturnsOk) {
  rig.changes.add(kMixWet, 0, 0.25);
  EXPECT_EQ(rig.process(0, nullptr, 0, nullptr, 0), kResultOk);
  EXPECT_TRUE(stateHas("\"mix.wet\":0.25")) << rig.state();
}

TEST_F(ComponentProcess, IgnoresPointsForIdsPastTheTable) {
  const std::string before = rig.state();
  rig.changes.add(kProgramChange, 0, 1.0);
  rig.changes.add(1000, 0, 1.0);
  StereoBuffers buffers(128);
  EXPECT_EQ(rig.process(128, buffers.channels, 2, buffers.channels, 2), kResultOk);
  EXPECT_EQ(rig.state(), before);
}

TEST_F(ComponentProcess, AProgramChangeOfNaNNamesNoPreset) {
  StereoBuffers buffers(128);
  rig.changes.add(kMixWet, 0, 0.25);  // a value no preset has
  EXPECT_EQ(rig.process(128, buffers.channels, 2, buffers.channels, 2), kResultOk);
  const std::string before = rig.state();
  rig.changes.add(kFactoryPresets, 0, std::nan(""));
  EXPECT_EQ(rig.process(128, buffers.channels, 2, buffers.channels, 2), kResultOk);
  EXPECT_EQ(rig.state(), before);
  // A point that names a preset applies it.
  rig.changes.add(kFactoryPresets, 0, 1 / 6.0);
  EXPECT_EQ(rig.process(128, buffers.channels, 2, buffers.channels, 2), kResultOk);
  EXPECT_NE(rig.state(), before);
}

TEST_F(ComponentProcess, PointsInABlockReachTheSavedValues) {
  rig.changes.add(kMixWet, 200, 0.75);
  StereoBuffers buffers(300);
  EXPECT_EQ(rig.process(300, buffers.channels, 2, buffers.channels, 2), kResultOk);
  EXPECT_TRUE(stateHas("\"mix.wet\":0.75")) << rig.state();
}

TEST_F(ComponentProcess, SilenceFlagsMarkNullAndAllZeroChannels) {
  StereoBuffers in(64, 0.5f), out(64);
  float* leftOnly[2] = {out.left.data(), nullptr};
  ASSERT_EQ(rig.process(64, in.channels, 2, leftOnly, 2), kResultOk);
  EXPECT_EQ(rig.lastSilenceFlags, 0b10u);

  // Silence in, silence out: only the first 63 of 70 channels can be flagged.
  std::vector<std::vector<float>> wide(70, std::vector<float>(64, 1.0f));
  std::vector<float*> channels;
  for (auto& c : wide) channels.push_back(c.data());
  StereoBuffers quiet(64);
  ProcessorRig fresh;
  ASSERT_TRUE(fresh.open());
  ASSERT_TRUE(fresh.start(48000, 64));
  ASSERT_EQ(fresh.process(64, quiet.channels, 2, channels.data(), 70), kResultOk);
  EXPECT_EQ(fresh.lastSilenceFlags, (uint64(1) << 63) - 1);
  EXPECT_EQ(wide[69][0], 0.0f);  // further channels carry the left output
}

TEST_F(ComponentProcess, RefusesBlocksWithoutAUsableOutput) {
  StereoBuffers buffers(64);
  EXPECT_EQ(rig.process(64, buffers.channels, 2, nullptr, 0), kResultFalse);
  float* none[2] = {nullptr, nullptr};
  EXPECT_EQ(rig.process(64, buffers.channels, 2, none, 0), kResultFalse);
  // A block larger than the setup's maximum is the engine's refusal: false, outputs cleared.
  StereoBuffers big(1024, 1.0f);
  EXPECT_EQ(rig.process(1024, big.channels, 2, big.channels, 2), kResultFalse);
  EXPECT_EQ(big.left[1023], 0.0f);
  // The refusal does not stick.
  EXPECT_EQ(rig.process(64, buffers.channels, 2, buffers.channels, 2), kResultOk);
}

// An impulse comes back as echoes at every rate, and a block without input still renders.
TEST(ComponentAudio, EchoesAnImpulseAtDirectAndConvertedRates) {
  for (double rate : {48000.0, 44100.0, 96000.0}) {
    ProcessorRig rig;
    ASSERT_TRUE(rig.open()) << rig.error;
    ASSERT_TRUE(rig.start(rate, 512));
    const int total = int(rate);  // one second
    double early = 0, late = 0;
    for (int done = 0; done < total; done += 512) {
      StereoBuffers in(512), out(512);
      if (done == 0) in.left[0] = in.right[0] = 1.0f;
      ASSERT_EQ(rig.process(512, in.channels, 2, out.channels, 2), kResultOk) << rate;
      for (int i = 0; i < 512; ++i) {
        double e = double(out.left[i]) * out.left[i] + double(out.right[i]) * out.right[i];
        ASSERT_TRUE(std::isfinite(e));
        (done + i < int(rate * 0.05) ? early : late) += e;
      }
    }
    EXPECT_GT(early, 0.1) << rate;  // the dry impulse
    EXPECT_GT(late, 0.01) << rate;  // its echoes
  }
  ProcessorRig rig;
  ASSERT_TRUE(rig.open());
  ASSERT_TRUE(rig.start(48000, 128));
  StereoBuffers out(128, 1.0f);
  EXPECT_EQ(rig.process(128, nullptr, 0, out.channels, 2), kResultOk);
  EXPECT_EQ(out.left[0], 0.0f);
}
