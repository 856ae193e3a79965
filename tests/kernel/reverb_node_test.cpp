// Reverb node: buffer lengths per tuning rate, the exact impulse response, mix and reset.
#include "reverb_node.h"

#include "allocation_gate.h"

#include <gtest/gtest.h>

#include "math/kmath.h"

#include <cmath>
#include <random>
#include <vector>

namespace {

// Ticks single reverb nodes sample by sample and compares their output exactly with worked-out
// values, feeding a lone impulse where the timing of the echoes matters. Each node must pass
// initReverbNode before a setter or a tick, and its rings keep their contents between ticks, so
// the order of calls shapes the output. f32 applies the kernel's own float32 rounding to expected
// values, which lets the tests use equality instead of a tolerance.
double f32(double x) { return kmath::float32(x); }

// Sample i of the result is the output i ticks after the impulse, so the node must come in silent,
// fresh or just reset.
std::vector<double> impulseResponse(ReverbNode& node, int length) {
  std::vector<double> out;
  for (int i = 0; i < length; ++i) out.push_back(reverbNodeTick(node, i == 0 ? 1 : 0));
  return out;
}

// Expected lengths are the 44100 row scaled by rate / 44100 and rounded: 1557 * 48000 / 44100 =
// 1694.7, stored as 1695. At rate 1 that rounds to 0, so the length is held at 1.
TEST(ReverbNode, BufferLengthsFollowTheTuningRate) {
  struct Case {
    double rate;
    std::size_t c1, c2, c3, c4, a1, a2;
  } cases[] = {{44100, 1557, 1617, 1491, 1422, 225, 556},
               {48000, 1695, 1760, 1623, 1548, 245, 605},
               {49008, 1730, 1797, 1657, 1580, 250, 618},
               {1, 1, 1, 1, 1, 1, 1}};
  for (const Case& c : cases) {
    ReverbNode n;
    ASSERT_TRUE(initReverbNode(n, c.rate));
    EXPECT_EQ(n.comb1.length, c.c1) << c.rate;
    EXPECT_EQ(n.comb2.length, c.c2) << c.rate;
    EXPECT_EQ(n.comb3.length, c.c3) << c.rate;
    EXPECT_EQ(n.comb4.length, c.c4) << c.rate;
    EXPECT_EQ(n.allpass1.length, c.a1) << c.rate;
    EXPECT_EQ(n.allpass2.length, c.a2) << c.rate;
    // A fresh node holds the plain doubles, while the size and damping setters store
    // float32-rounded values.
    EXPECT_EQ(n.damping, 0.05);
    EXPECT_EQ(n.feedback, 0.72);
    EXPECT_EQ(n.mix, 0.35);
    EXPECT_EQ(n.tuningRate, c.rate);
  }
  ReverbNode one;
  ASSERT_TRUE(initReverbNode(one, 1));
  for (int i = 0; i < 5; ++i)
    EXPECT_TRUE(std::isfinite(reverbNodeTick(one, 1))) << "length-1 buffers wrap";
}

TEST(ReverbNode, ImpulseResponseAt48k) {
  ReverbNode n;
  ASSERT_TRUE(initReverbNode(n, 48000));
  const std::vector<double> y = impulseResponse(n, 1800);
  EXPECT_EQ(y[0], 0.65);
  // The shortest comb is 1548 samples long, so no wet sound can come out before then.
  for (int i = 1; i < 1548; ++i) ASSERT_EQ(y[i], 0) << i;
  // Each comb's first echo: float32(0.2) scaled by the comb output gain, through both allpasses,
  // times the mix.
  const double echo = (f32(0.2) * 0.25) * 0.35;
  EXPECT_NEAR(echo, 0.0175000002607703, 5e-17);  // the figure as written to 15 digits
  for (int i : {1548, 1623, 1695, 1760}) EXPECT_EQ(y[i], echo) << i;
  EXPECT_EQ(y[1793], -echo) << "the first allpass echo, 1548 + 245";
}

TEST(ReverbNode, MixBlendsWetAndDry) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> dist(-1, 1);
  ReverbNode dry;
  ASSERT_TRUE(initReverbNode(dry, 48000));
  setReverbNodeMix(dry, 0);
  // 4000 samples run past the longest ring, 1760, so a wet tail is present and must be cancelled
  // completely by the zero mix.
  for (int i = 0; i < 4000; ++i) {
    const double x = dist(rng);
    ASSERT_EQ(reverbNodeTick(dry, x), x) << i;
  }
  ReverbNode wet;
  ASSERT_TRUE(initReverbNode(wet, 48000));
  setReverbNodeMix(wet, 1);
  const std::vector<double> y = impulseResponse(wet, 1549);
  EXPECT_EQ(y[0], 0) << "no dry part";
  EXPECT_EQ(y[1548], f32(0.2) * 0.25);
}

TEST(ReverbNode, SettersClampAndRound) {
  ReverbNode n;
  ASSERT_TRUE(initReverbNode(n, 48000));
  struct Case {
    void (*set)(ReverbNode&, double);
    double ReverbNode::*field;
    double in, stored;
  } cases[] = {
      {setReverbNodeSize, &ReverbNode::feedback, -1, f32(0.72)},
      {setReverbNodeSize, &ReverbNode::feedback, 2, f32(0.94)},
      {setReverbNodeSize, &ReverbNode::feedback, 0.5, f32(0.72 + 0.22 * 0.5)},
      {setReverbNodeDamping, &ReverbNode::damping, 0.4, f32(0.23)},
      {setReverbNodeDamping, &ReverbNode::damping, 1, f32(0.5)},
      {setReverbNodeDamping, &ReverbNode::damping, -2, f32(0.05)},
      {setReverbNodeMix, &ReverbNode::mix, 1.5, 1},
      {setReverbNodeMix, &ReverbNode::mix, 0.3, 0.3},
      {setReverbNodeMix, &ReverbNode::mix, -1, 0},
  };
  // Size maps 0..1 to a feedback of 0.72..0.94 and damping maps 0..1 to 0.05..0.5, both rounded to
  // float32; mix is clamped but stays a double.
  for (const Case& c : cases) {
    c.set(n, c.in);
    EXPECT_EQ(n.*c.field, c.stored) << c.in;
  }
  // Negative zero compares equal to zero, so only the sign bit shows that it was stored as
  // positive.
  setReverbNodeMix(n, -0.0);
  EXPECT_FALSE(std::signbit(n.mix));
}

TEST(ReverbNode, ResetClearsTailsAndKeepsSettings) {
  ReverbNode fresh, used;
  ASSERT_TRUE(initReverbNode(fresh, 49008));
  ASSERT_TRUE(initReverbNode(used, 49008));
  for (ReverbNode* n : {&fresh, &used}) {
    setReverbNodeSize(*n, 0.8);
    setReverbNodeDamping(*n, 0.3);
    setReverbNodeMix(*n, 0.6);
  }
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> dist(-1, 1);
  // 5000 samples of noise exceed the longest ring at this rate, 1797, so old sound fills the rings
  // before the reset.
  for (int i = 0; i < 5000; ++i) reverbNodeTick(used, dist(rng));
  resetReverbNode(used);
  EXPECT_EQ(used.feedback, fresh.feedback);
  EXPECT_EQ(used.mix, 0.6);
  EXPECT_EQ(reverbNodeTick(used, 0), 0);
  reverbNodeTick(fresh, 0);
  EXPECT_EQ(impulseResponse(used, 4000), impulseResponse(fresh, 4000));
}

TEST(ReverbNode, RunningOutOfMemoryLeavesNoPartNode) {
  // The node has six buffers, so the refusal moves through them in turn; those obtained before it
  // must be given back too.
  for (unsigned failAt = 0; failAt < 6; ++failAt) {
    ReverbNode n;
    kernelFailAllocations(failAt, 1);
    EXPECT_FALSE(initReverbNode(n, 48000)) << failAt;
    kernelFailAllocations(0, 0);
    for (const Float32Buffer* b :
         {&n.comb1, &n.comb2, &n.comb3, &n.comb4, &n.allpass1, &n.allpass2}) {
      EXPECT_EQ(b->length, 0u) << failAt;
      EXPECT_EQ(b->samples, nullptr) << failAt;
    }
  }
}

}  // namespace
