// The kernel's entry points: symbol names, handles and generations, statuses, event placement
// within a block, reset and re-initialisation.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "kernel_session.h"

// Drives the kernel through its function table and checks the statuses, handles and samples that
// come back. The fixture calls runtimeInit before each test, so slots and generations start over
// and tests can expect literal handles such as 1 and 33. Handle tests call create and destroy
// directly, while rendering tests open a KernelInstance, fill its input, push events in frame
// order and then process a block. Where exact samples are expected, they come from a constant
// input scaled by the output level, 0.9 by default.
extern "C" double zkpr_audio_tarnu_brisquelle_e3f4062207bc_create(uint32_t, uint32_t, uint32_t,
                                                                  double);
extern "C" double zkpr_audio_tarnu_brisquelle_e3f4062207bc_process(uint32_t, uint32_t);

namespace {

// Share of the distance to its target that the output level keeps after each sample: falling from
// 0.9 towards 0, the first step gives about 0.89906.
constexpr double SMOOTHING = 0.9989588856697083;
constexpr std::uint32_t MASTER_LEVEL = 15;

class Kernel : public ::testing::Test {
 protected:
  KernelAbi abi = kernelAbi();
  void SetUp() override { abi.runtimeInit(); }
  std::uint32_t create() { return static_cast<std::uint32_t>(abi.create(128, 2, 2, 48000)); }
  // Ends with reset and destroy, so use it on a handle that should already be dead; a live one
  // would be lost.
  void expectDead(std::uint32_t handle) {
    SCOPED_TRACE(handle);
    float* data = nullptr;
    // Starts at 99 so that a view call that leaves the length alone fails the check below.
    std::size_t length = 99;
    abi.inputView(handle, &data, &length);
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(length, 0u);
    length = 99;
    abi.outputView(handle, &data, &length);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(abi.pushEvent(handle, 1, 0, 0, 100), 1);
    EXPECT_EQ(abi.process(handle, 128), 1);
    EXPECT_EQ(abi.reset(handle), 1);
    EXPECT_EQ(abi.destroy(handle), 1);
  }
};

TEST(KernelSymbols, EntriesCarryTheBundleTag) {
  EXPECT_STREQ(TARNU_KERNEL_TAG,
               "e3f4062207bc");  // sha256("audio.tarnu.brisquelle"), first 12 digits
  EXPECT_STREQ(TARNU_KERNEL_PREFIX, "zkpr_audio_tarnu_brisquelle_e3f4062207bc_");
  const KernelAbi abi = kernelAbi();
  // Comparing addresses ties the table to the exported symbols declared above; a renamed export
  // would already fail at link time.
  EXPECT_EQ(abi.create, &zkpr_audio_tarnu_brisquelle_e3f4062207bc_create);
  EXPECT_EQ(abi.process, &zkpr_audio_tarnu_brisquelle_e3f4062207bc_process);
  EXPECT_EQ(abi.abiVersion(), 2);
}

TEST_F(Kernel, HandlesCountUpToThirtyTwoLiveInstances) {
  for (std::uint32_t expected = 1; expected <= 32; ++expected) EXPECT_EQ(create(), expected);
  // All 32 slots are taken, and 0 stands for a refused create.
  EXPECT_EQ(create(), 0u);
  EXPECT_EQ(abi.destroy(7), 0);
  // A freed slot is handed out again under a new handle: slot + 1 + 32 * (generation - 1), here 6
  // + 1 + 32 = 39.
  EXPECT_EQ(create(), 7u + 32u);  // slot 6, generation 2
}

TEST_F(Kernel, DestroyedHandleStaysDeadWhenItsSlotIsReused) {
  ASSERT_EQ(create(), 1u);
  ASSERT_EQ(abi.destroy(1), 0);
  EXPECT_EQ(create(), 33u);
  expectDead(1);
  // Besides 0 and the largest value, these name slot 1, which was not created (2), slot 0 one
  // generation ahead (65) and slot 1 in a generation it has not reached (34).
  for (std::uint32_t handle : {0u, 0xFFFFFFFFu, 2u, 65u, 34u}) expectDead(handle);
  // Null out-pointers are ignored rather than written through.
  abi.inputView(33, nullptr, nullptr);
  abi.outputView(33, nullptr, nullptr);
}

TEST_F(Kernel, RefusedCreates) {
  struct Case {
    std::uint32_t frames, inputs, outputs;
    double rate;
    // Tells whether the refusal uses up a generation: after 129 frames the next handle is still 1,
    // while after 64 frames slot 0 is in generation 2 and the next is 33.
    bool advancesGeneration;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {129, 2, 2, 48000, false}, {0, 2, 2, 48000, false},    {128, 1, 2, 48000, false},
      {128, 2, 3, 48000, false}, {128, 2, 2, nan, false},    {128, 2, 2, inf, false},
      {128, 2, 2, 0, false},     {128, 2, 2, -48000, false}, {64, 2, 2, 48000, true},
      {128, 2, 2, 44100, true},  {128, 2, 2, 1e300, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.frames) + " " + std::to_string(c.rate));
    // Without a fresh start, generations used up by earlier cases would add up and shift the
    // expected handle.
    abi.runtimeInit();
    EXPECT_EQ(abi.create(c.frames, c.inputs, c.outputs, c.rate), 0);
    EXPECT_EQ(create(), c.advancesGeneration ? 33u : 1u);
  }
  abi.runtimeInit();
  // float32 values near 48000 lie 1/256 apart, so an excess of 0.001 is less than half a step.
  EXPECT_EQ(abi.create(128, 2, 2, 48000.001), 1);  // rounds to 48000 in float32
}

TEST_F(Kernel, PushEventStatuses) {
  KernelInstance k;
  ASSERT_TRUE(k.open());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::uint32_t handle, kind, frame, parameter;
    double value, status;
  };
  // The rows share one queue, so their order matters: frame 20 is accepted, frame 10 then gets 4
  // for going backwards, and a second 20 is fine. Handle 99 with kind 2 gets 1, so the handle is
  // checked before the kind. A finite value far out of range, such as 1e9, is accepted.
  const Case cases[] = {
      {k.handle, 1, 128, 0, 100, 1}, {99, 2, 0, 0, 100, 1},         {k.handle, 2, 0, 0, 100, 2},
      {k.handle, 0, 0, 0, 100, 2},   {k.handle, 1, 0, 25, 100, 2},  {k.handle, 1, 0, 0, nan, 3},
      {k.handle, 1, 0, 0, inf, 3},   {k.handle, 1, 0, 0, -inf, 3},  {k.handle, 1, 20, 0, 100, 0},
      {k.handle, 1, 10, 0, 100, 4},  {k.handle, 1, 20, 24, 1e9, 0}, {k.handle, 1, 127, 3, -5, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(abi.pushEvent(c.handle, c.kind, c.frame, c.parameter, c.value), c.status)
        << c.handle << " kind " << c.kind << " frame " << c.frame << " parameter " << c.parameter;
  }
  // Empties the queue, whose last event sits at frame 127; otherwise the pushes at frame 5 would
  // be refused as out of order.
  ASSERT_EQ(k.process(0), 0);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(k.push(5, 13, 0.5), 0) << i;
  // The queue holds 64 events, and a full one shares status 3 with non-finite values.
  EXPECT_EQ(k.push(5, 13, 0.5), 3);
  EXPECT_EQ(k.push(200, 13, 0.5), 1);  // the frame check comes before the queue check
}

// With the default chain silent for its first 12000 frames and a constant input of 1, each
// output sample is exactly the smoothed output level.
TEST_F(Kernel, EventsTakeEffectExactlyAtTheirFrame) {
  KernelInstance k;
  ASSERT_TRUE(k.open());
  for (int i = 0; i < 256; ++i) k.in[i] = 1.0f;
  ASSERT_EQ(k.push(64, MASTER_LEVEL, 0), 0);
  ASSERT_EQ(k.process(128), 0);
  double level = 0.8999999761581421;
  for (int i = 0; i < 128; ++i) {
    // The event counts before sample 64 is made, so that sample already shows the first step. The
    // level is rounded to float32 at each step because the rounded value is carried forward and
    // the comparison is exact.
    if (i >= 64) level = static_cast<float>(0 + (level - 0) * SMOOTHING);
    ASSERT_EQ(k.out[i], static_cast<float>(level)) << i;
    ASSERT_EQ(k.out[128 + i], static_cast<float>(level)) << i;
  }
}

TEST_F(Kernel, EventsPastTheBlockAreDroppedAndFrameZeroAppliesFirst) {
  KernelInstance k;
  ASSERT_TRUE(k.open());
  for (int i = 0; i < 256; ++i) k.in[i] = 1.0f;
  ASSERT_EQ(k.push(0, MASTER_LEVEL, 0), 0);
  ASSERT_EQ(k.push(40, MASTER_LEVEL, 1), 0);
  ASSERT_EQ(k.push(40, MASTER_LEVEL, 0.5), 0);
  // A 32-frame block reaches just the event at frame 0; the two at frame 40 were accepted but lie
  // past its end.
  ASSERT_EQ(k.process(32), 0);
  double level = 0.8999999761581421;
  for (int i = 0; i < 32; ++i) {
    level = static_cast<float>(0 + (level - 0) * SMOOTHING);
    ASSERT_EQ(k.out[i], static_cast<float>(level)) << i;
  }
  ASSERT_EQ(k.process(128), 0);  // the frame-40 events are gone: the level keeps falling to 0
  for (int i = 0; i < 128; ++i) {
    level = static_cast<float>(0 + (level - 0) * SMOOTHING);
    ASSERT_EQ(k.out[i], static_cast<float>(level)) << i;
  }
}

TEST_F(Kernel, OversizedProcessKeepsTheQueueAndZeroFramesDropsIt) {
  KernelInstance k;
  ASSERT_TRUE(k.open());
  for (int i = 0; i < 256; ++i) k.in[i] = 1.0f;
  ASSERT_EQ(k.push(0, MASTER_LEVEL, 0), 0);
  EXPECT_EQ(k.process(129), 1);
  ASSERT_EQ(k.process(1), 0);
  EXPECT_EQ(k.out[0],
            static_cast<float>(0.8999999761581421 * SMOOTHING));  // the kept event applied

  ASSERT_EQ(k.push(0, MASTER_LEVEL, 0.9), 0);
  ASSERT_EQ(k.process(0), 0);
  ASSERT_EQ(k.process(1), 0);
  // A second step towards 0 gives about 0.89813. Had the 0.9 event survived, the level would have
  // turned upwards and ended just above the first step.
  EXPECT_LT(k.out[0],
            static_cast<float>(0.8999999761581421 * SMOOTHING));  // the dropped one did not
}

TEST_F(Kernel, InstancesAreIndependent) {
  KernelInstance a, b;
  ASSERT_TRUE(a.open());
  ASSERT_TRUE(b.open());
  EXPECT_NE(a.in, b.in);
  // The input regions of these two instances follow each other: 2 channels of 128 floats make 256.
  EXPECT_EQ(b.in - a.in, 256);
  for (int i = 0; i < 256; ++i) a.in[i] = 0.5f;
  ASSERT_EQ(b.push(0, MASTER_LEVEL, 0), 0);
  ASSERT_EQ(a.process(128), 0);
  ASSERT_EQ(b.process(128), 0);
  // 0.5 times the default level of 0.9: b's event has not touched a.
  EXPECT_EQ(a.out[5], 0.45f);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(b.out[i], 0.0f);
}

// Renders 400 blocks of a ramp with the given parameter event, returning the left output.
std::vector<float> renderRamp(KernelInstance& k, std::uint32_t parameter, double value) {
  std::vector<float> left;
  k.push(0, parameter, value);
  for (int block = 0; block < 400; ++block) {
    for (int i = 0; i < 256; ++i)
      k.in[i] = static_cast<float>((block * 128 + i) % 331) / 331.0f - 0.5f;
    // A refused block ends the render early, leaving fewer than 400 * 128 = 51200 samples.
    if (k.process(128) != 0) break;
    left.insert(left.end(), k.out, k.out + 128);
  }
  return left;
}

TEST_F(Kernel, InstancesOnSeparateThreadsRenderAsTheyDoAlone) {
  KernelInstance a, b;
  ASSERT_TRUE(a.open());
  ASSERT_TRUE(b.open());
  const std::vector<float> aloneA = renderRamp(a, 19, 1);
  const std::vector<float> aloneB = renderRamp(b, 17, 1);
  // The renders above have moved both instances on, so they must start afresh for the outputs to
  // be comparable.
  abi.runtimeInit();
  ASSERT_TRUE(a.open());
  ASSERT_TRUE(b.open());
  std::vector<float> togetherA, togetherB;
  std::thread first([&] { togetherA = renderRamp(a, 19, 1); });
  std::thread second([&] { togetherB = renderRamp(b, 17, 1); });
  // Setup on a third thread meanwhile: creating and destroying touches only its own slot.
  for (int i = 0; i < 20; ++i)
    abi.destroy(static_cast<std::uint32_t>(abi.create(128, 2, 2, 48000)));
  // The threads write the result vectors, which may be read only after both joins.
  first.join();
  second.join();
  EXPECT_EQ(togetherA, aloneA);
  EXPECT_EQ(togetherB, aloneB);
  // Gives the two checks above their force: with equal renders, a mix-up between the instances
  // could go unseen.
  EXPECT_NE(aloneA, aloneB);
}

TEST_F(Kernel, ResetZeroesRegionsEmptiesTheQueueAndKeepsTheHandle) {
  KernelInstance k;
  ASSERT_TRUE(k.open());
  for (int i = 0; i < 256; ++i) k.in[i] = 1.0f;
  ASSERT_EQ(k.push(0, MASTER_LEVEL, 0), 0);
  // Pulls the level below 0.9 first, so that the last check can tell a restored default from an
  // untouched level.
  ASSERT_EQ(k.process(128), 0);
  ASSERT_EQ(k.push(3, MASTER_LEVEL, 0), 0);
  ASSERT_EQ(abi.reset(k.handle), 0);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(k.in[i], 0.0f);
    ASSERT_EQ(k.out[i], 0.0f);
  }
  for (int i = 0; i < 256; ++i) k.in[i] = 1.0f;
  ASSERT_EQ(k.process(128), 0);
  for (int i = 0; i < 128; ++i) ASSERT_EQ(k.out[i], 0.9f) << i;  // defaults back, queued event gone
}

TEST_F(Kernel, SecondRuntimeInitStartsHandlesOver) {
  ASSERT_EQ(create(), 1u);
  ASSERT_EQ(create(), 2u);
  ASSERT_EQ(abi.destroy(1), 0);
  ASSERT_EQ(create(), 33u);
  abi.runtimeInit();
  // Handles from before the call die although their slots were live, and the next create hands out
  // 1 again.
  expectDead(33);
  expectDead(2);
  EXPECT_EQ(create(), 1u);
  abi.collect();
  float* data = nullptr;
  std::size_t length = 0;
  // collect leaves the live instance in place: its view still spans 2 * 128 floats.
  abi.inputView(1, &data, &length);
  EXPECT_EQ(length, 256u);
}

}  // namespace
