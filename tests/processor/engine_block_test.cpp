// The event queue and 48 kHz block processing: chunking, event frames, republication, refusals.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "identity_kernel.h"
#include "processor/kernel_engine.h"

namespace {

using tarnu::EngineEventKind;
using tarnu::KernelEngine;

// A stereo block whose left channel counts frames up and whose right channel counts down.
struct Block {
  explicit Block(int frames, int outputs = 2)
      : in(2, std::vector<float>(frames)), out(outputs, std::vector<float>(frames, 7.0f)) {
    for (int i = 0; i < frames; ++i) {
      in[0][i] = static_cast<float>(i + 1);
      in[1][i] = -static_cast<float>(i + 1);
    }
    for (auto& c : in) inPtr.push_back(c.data());
    for (auto& c : out) outPtr.push_back(c.data());
  }
  std::vector<std::vector<float>> in, out;
  std::vector<const float*> inPtr;
  std::vector<float*> outPtr;
};

class EngineBlock : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine.setup(48000, 512));
    Block warm(1);
    engine.processBlock(warm.inPtr.data(), 2, warm.outPtr.data(), 2, 1);  // defaults settle
    identity_kernel::clearLog();
  }
  void run(Block& b, int frames, int inputs = 2) {
    engine.processBlock(inputs ? b.inPtr.data() : nullptr, inputs, b.outPtr.data(),
                        static_cast<int>(b.outPtr.size()), frames);
  }
  std::vector<identity_kernel::Applied> applied(uint32_t parameter) const {
    std::vector<identity_kernel::Applied> v;
    const identity_kernel::State& k = identity_kernel::state();
    for (int i = 0; i < k.logged; ++i)
      if (k.log[i].parameter == parameter) v.push_back(k.log[i]);
    return v;
  }
  float held(uint32_t parameter) const {
    return identity_kernel::slotFor(engine.kernelHandle)->held[parameter];
  }
  // Absolute kernel frame at which this block starts (after the warm-up frame).
  uint64_t base() const { return 1; }

  KernelEngine engine{identity_kernel::abi()};
};

TEST(EngineEventQueue, SortIsStableAndPushesRefuseWhenFull) {
  tarnu::EngineEventQueue q;
  q.push(EngineEventKind::parameter, 10, 1, 1.0, 0);
  q.push(EngineEventKind::parameter, -3, 2, 2.0, 0);
  q.push(EngineEventKind::noteOn, 10, 0, 0.5, 60);
  q.push(EngineEventKind::parameter, 10, 1, 3.0, 0);
  q.push(EngineEventKind::parameter, 0, 4, 4.0, 0);
  q.sortBySampleOffset();
  const double order[] = {2.0, 4.0, 1.0, 0.5, 3.0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(q.entries[i].value, order[i]);
  EXPECT_FALSE(q.entries[0].stamped);

  KernelEngine engine{identity_kernel::abi()};
  for (int i = 0; i < 2048; ++i) ASSERT_TRUE(engine.pushParamNormalized(3, 0.5, 0));
  EXPECT_FALSE(engine.pushParamNormalized(3, 0.5, 0));
  EXPECT_FALSE(engine.pushNoteOn(60, 1.0, 0));
  EXPECT_FALSE(engine.pushParamNormalized(25, 0.5, 0));
  EXPECT_FALSE(engine.pushController(128, 1, 0));
}

TEST_F(EngineBlock, ChunksCarryAudioAndEventsLandOnTheirFrames) {
  Block b(300, 3);
  ASSERT_TRUE(engine.pushParamNormalized(0, 0.2, 200));  // 80 BPM
  ASSERT_TRUE(engine.pushParamNormalized(1, 0.5, 10));   // 6.5 snaps to 7
  ASSERT_TRUE(engine.pushParamNormalized(1, 1.0, 10));   // later point at the same offset wins
  ASSERT_TRUE(engine.pushParamNormalized(2, 0.0, -1));   // never sent
  ASSERT_TRUE(engine.pushParamNormalized(2, 0.0, 300));  // never sent
  run(b, 300);
  EXPECT_FALSE(engine.processFailed);
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(b.out[0][i], b.in[0][i]) << i;
    ASSERT_EQ(b.out[1][i], b.in[1][i]) << i;
    ASSERT_EQ(b.out[2][i], b.in[0][i]) << i;  // further channels carry the left
  }
  auto bpm = applied(0);
  ASSERT_EQ(bpm.size(), 1u);
  EXPECT_EQ(bpm[0].kernelFrame, base() + 200);  // frame 72 of the second chunk
  auto left = applied(1);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].value, 7.0f);
  EXPECT_EQ(left[1].value, 13.0f);
  EXPECT_EQ(engine.paramValue(1), 13.0);
  EXPECT_TRUE(applied(2).empty());
  EXPECT_EQ(engine.paramValue(2), 11.0);
  EXPECT_EQ(engine.events.count, 0);
}

TEST_F(EngineBlock, OneInputFeedsBothKernelInputsAndNoInputIsSilence) {
  Block b(64);
  engine.processBlock(b.inPtr.data(), 1, b.outPtr.data(), 2, 64);
  EXPECT_EQ(b.out[1][5], b.in[0][5]);
  run(b, 64, 0);
  EXPECT_EQ(b.out[0][5], 0.0f);
  EXPECT_EQ(b.out[1][63], 0.0f);
}

TEST_F(EngineBlock, OffsetZeroPointKeepsItsParameterOutOfTheFirstRepublication) {
  engine.setParamValue(3, 0.9);  // restored, then overridden by the block's own point
  engine.setParamValue(4, 0.2);
  ASSERT_TRUE(engine.pushParamNormalized(3, 0.25, 0));
  Block b(64);
  run(b, 64);
  auto fb = applied(3);
  ASSERT_EQ(fb.size(), 1u);
  EXPECT_EQ(fb[0].value, 0.25f);
  ASSERT_EQ(applied(4).size(), 1u);
  EXPECT_EQ(applied(4)[0].kernelFrame, base());
}

TEST_F(EngineBlock, RefusedValuesReachTheKernelAtTheNextChunk) {
  // 70 points in the first chunk: the kernel's queue takes 64. The refused ones include a
  // parameter that also has a point at offset 0, which must not lose its retry.
  ASSERT_TRUE(engine.pushParamNormalized(9, 0.1, 0));
  for (int i = 0; i < 69; ++i)
    ASSERT_TRUE(engine.pushParamNormalized(i < 63 ? 13 : 9, (i % 10) / 10.0 + 0.05, 1 + i));
  Block b(256);
  run(b, 256);
  EXPECT_FALSE(engine.processFailed);
  EXPECT_EQ(held(9), static_cast<float>(engine.paramValue(9)));
  EXPECT_EQ(held(13), static_cast<float>(engine.paramValue(13)));
  auto depth = applied(9);
  ASSERT_FALSE(depth.empty());
  EXPECT_EQ(depth.back().kernelFrame, base() + 128);  // frame 0 of the second chunk
}

TEST_F(EngineBlock, ValueRestoredMidBlockIsNotLostToAnOffsetZeroPoint) {
  ASSERT_TRUE(engine.pushParamNormalized(13, 0.3, 0));
  int chunks = 0;
  identity_kernel::state().afterProcess = [&](uint32_t, uint32_t) {
    if (++chunks == 1) engine.setParamValue(13, 0.8);  // as setState would, between two chunks
  };
  Block b(384);
  run(b, 384);
  identity_kernel::state().afterProcess = nullptr;
  EXPECT_EQ(held(13), 0.8f);
  auto wet = applied(13);
  ASSERT_EQ(wet.size(), 2u);
  EXPECT_EQ(wet[1].kernelFrame, base() + 128);
}

TEST_F(EngineBlock, EmptyBlockStoresValuesOnly) {
  ASSERT_TRUE(engine.pushParamNormalized(13, 0.7, 3));
  ASSERT_TRUE(engine.pushNoteOn(60, 1.0, 0));
  engine.processBlock(nullptr, 0, nullptr, 0, 0);
  EXPECT_FALSE(engine.processFailed);
  EXPECT_EQ(engine.paramValue(13), 0.7);
  EXPECT_EQ(engine.events.count, 0);
  EXPECT_EQ(identity_kernel::state().logged, 0);
  EXPECT_EQ(identity_kernel::state().noteEvents, 0);
  EXPECT_FALSE(engine.realtimeDiagnostics.hasPending());
}

TEST_F(EngineBlock, FailuresClearTheOutputAndAreQueuedForTheMainThread) {
  // A block larger than the setup allows.
  Block big(513);
  run(big, 513);
  EXPECT_TRUE(engine.processFailed);
  EXPECT_TRUE(std::all_of(big.out[0].begin(), big.out[0].end(), [](float v) { return v == 0.0f; }));

  // A note reaches the kernel and is refused.
  Block b(200);
  ASSERT_TRUE(engine.pushNoteOn(60, 0.8, 5));
  run(b, 200);
  EXPECT_FALSE(engine.processFailed);
  EXPECT_EQ(identity_kernel::state().noteEvents, 1);

  // The kernel fails its process call: every chunk is cleared.
  identity_kernel::state().failProcess = true;
  run(b, 200);
  identity_kernel::state().failProcess = false;
  EXPECT_TRUE(engine.processFailed);
  EXPECT_EQ(b.out[0][0], 0.0f);
  EXPECT_EQ(b.out[1][199], 0.0f);

  // No outputs at all.
  engine.processBlock(b.inPtr.data(), 2, nullptr, 0, 200);
  EXPECT_TRUE(engine.processFailed);

  engine.drainRuntimeDiagnostics();
  struct Expect {
    uint32_t code;
    uint8_t severity;
  } expected[] = {{4, 2}, {22, 2}, {4, 2}, {4, 2}, {4, 2}};
  ASSERT_EQ(engine.diagnostics.count, 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(engine.diagnostics.entries[i].code, expected[i].code) << i;
    EXPECT_EQ(engine.diagnostics.entries[i].severity, expected[i].severity) << i;
    EXPECT_EQ(engine.diagnostics.entries[i].phase, 7) << i;
  }
}

}  // namespace
