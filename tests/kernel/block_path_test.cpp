// The echo's block path gives the bits of the frame-by-frame reference path, output and state,
// over long random sessions: pieces of every size and offset, parameter changes between them
// (delay crossfades, moving smoothers, stage switches), and input that is noise, silence,
// subnormal, around 1e30, NaN or infinite here and there, or at the edge of float32's range.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "echo_params.h"
#include "echo_state.h"

namespace {

struct XorShift {
  std::uint64_t s;
  std::uint64_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
  double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
};

enum class InputKind { Noise, Silence, Subnormal, Around1e30, Poisoned, Huge };

float inputSample(XorShift& rng, InputKind kind) {
  const double u = rng.unit() * 2 - 1;
  switch (kind) {
    case InputKind::Noise: return static_cast<float>(u);
    case InputKind::Silence: return 0.0f;
    case InputKind::Subnormal: return static_cast<float>(u * 1e-39);
    case InputKind::Around1e30: return static_cast<float>(u * 1.2e30);
    case InputKind::Poisoned: {
      const float poisons[] = {std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity()};
      return rng.below(20) == 0 ? poisons[rng.below(3)] : static_cast<float>(u * 0.5);
    }
    case InputKind::Huge: return static_cast<float>(u * 3.4e38);
  }
  return 0.0f;
}

InputKind pickInput(XorShift& rng) {
  const int r = rng.below(100);
  if (r < 70) return InputKind::Noise;
  if (r < 80) return InputKind::Silence;
  if (r < 86) return InputKind::Subnormal;
  if (r < 92) return InputKind::Around1e30;
  if (r < 98) return InputKind::Poisoned;
  return InputKind::Huge;
}

// Parameter ranges widened by a tenth on each side, so the mapping's limits are crossed too.
void randomParameter(XorShift& rng, BrisquelleState& a, BrisquelleState& b, bool keepDepth) {
  static const double LOW[25] = {40, 0, 0, 0, 0, 0, 20, 1000, 0.05, 0,   0, 0, 0,
                                 0,  0, 0, 0, 0, 0, 0,  0,    0,    -60, 1, 0};
  static const double HIGH[25] = {240, 13, 13, 1, 1, 2, 2000, 20000, 8, 1, 1,  1, 1,
                                  1,   1,  1,  1, 1, 1, 1,    1,     1, 0, 20, 24};
  int p = rng.below(25);
  if (keepDepth && p == 9) p = 13;  // "motion.depth" stays 0: "mix.wet" instead
  const double span = HIGH[p] - LOW[p];
  const double value = LOW[p] - span * 0.1 + rng.unit() * span * 1.2;
  ASSERT_TRUE(applyParameter(a, p, value));
  ASSERT_TRUE(applyParameter(b, p, value));
}

std::uint64_t bitsOf(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// The state fields compared bit for bit, besides the rings.
std::vector<double> stateFields(const BrisquelleState& s) {
  return {s.drySmoothed,
          s.wetSmoothed,
          s.masterSmoothed,
          s.widthSmoothed,
          s.straightFeedbackSmoothed,
          s.crossFeedbackSmoothed,
          s.line.phase,
          s.line.fadeL,
          s.line.fadeR,
          s.line.lastWetL,
          s.line.lastWetR,
          s.line.straightFeedback,
          s.line.crossFeedback,
          s.line.highpassL.z1,
          s.line.highpassR.z2,
          s.line.lowpassL.z2,
          s.line.lowpassR.z1,
          s.follower.envelope,
          s.widthNode.same,
          s.widthNode.cross,
          s.bloomL.comb1Store,
          s.bloomR.comb4Store,
          s.verbL.comb2Store,
          s.verbR.comb3Store,
          s.driveL.previousInput,
          s.compressorL.reductionDb,
          s.compressorR.reductionDb};
}

void expectSameState(const BrisquelleState& a, const BrisquelleState& b) {
  const std::vector<double> fieldsA = stateFields(a);
  const std::vector<double> fieldsB = stateFields(b);
  for (std::size_t k = 0; k < fieldsA.size(); ++k)
    EXPECT_EQ(bitsOf(fieldsA[k]), bitsOf(fieldsB[k])) << "state field " << k;
  EXPECT_EQ(a.line.writeIndex, b.line.writeIndex);
  EXPECT_EQ(std::memcmp(a.line.bufferL.samples.get(), b.line.bufferL.samples.get(),
                        a.line.bufferL.length * 4),
            0);
  EXPECT_EQ(std::memcmp(a.line.bufferR.samples.get(), b.line.bufferR.samples.get(),
                        a.line.bufferR.length * 4),
            0);
}

struct SessionStyle {
  const char* name;
  std::uint64_t seed;
  int blocks;
  int eventPercent;  // chance of a burst of parameter changes before a block
  bool everyStage;   // reverb, saturation and compressor switched on at the start
  bool shortDelays;  // delays so short that a block's reads reach its own writes
};

void runSession(const SessionStyle& style) {
  SCOPED_TRACE(style.name);
  XorShift rng{style.seed};
  EchoState fast = makePreparedState();
  EchoState reference = makePreparedState();
  ASSERT_TRUE(fast && reference);
  if (style.shortDelays) {
    ASSERT_TRUE(setParameter(*fast, "motion.depth", 0));
    ASSERT_TRUE(setParameter(*reference, "motion.depth", 0));
  }
  if (style.everyStage) {
    for (const char* id : {"verb.on", "sat.on", "comp.on"}) {
      ASSERT_TRUE(setParameter(*fast, id, 1));
      ASSERT_TRUE(setParameter(*reference, id, 1));
    }
  }
  PlanarBlock ioFast;
  PlanarBlock ioReference;
  for (int block = 0; block < style.blocks; ++block) {
    if (rng.below(100) < style.eventPercent) {
      const int changes = 1 + rng.below(4);
      for (int c = 0; c < changes; ++c) randomParameter(rng, *fast, *reference, style.shortDelays);
    }
    if (style.shortDelays && rng.below(8) == 0) {
      // Straight onto the line: the echo's own mapping never sets delays this short. Without
      // modulation, delays around a block's length put reads on both sides of its first write.
      const double seconds = (100 + rng.unit() * 60) / 48000;
      const CrossFeedSide side = rng.below(2) == 0 ? CrossFeedSide::Left : CrossFeedSide::Right;
      setCrossFeedLineDelay(fast->line, side, seconds);
      setCrossFeedLineDelay(reference->line, side, seconds);
    }
    const int frames = rng.below(4) == 0 ? rng.below(129) : 128;
    const int offset = frames == 128 ? 0 : rng.below(129 - frames);
    const InputKind kind = pickInput(rng);
    for (int i = 0; i < 256; ++i) ioFast.input[i] = ioReference.input[i] = inputSample(rng, kind);
    ASSERT_TRUE(process(*fast, ioFast.block(offset, frames)));
    ASSERT_TRUE(processFrameByFrame(*reference, ioReference.block(offset, frames)));
    ASSERT_EQ(std::memcmp(ioFast.output.data(), ioReference.output.data(), 256 * sizeof(float)), 0)
        << "block " << block << " offset " << offset << " frames " << frames;
  }
  expectSameState(*fast, *reference);
}

TEST(BlockPath, SameBitsAsFrameByFrameOverRandomSessions) {
  const SessionStyle styles[] = {
      {"defaults, rare changes", 0x9E3779B97F4A7C15u, 6000, 3, false, false},
      {"frequent changes", 0xD1B54A32D192ED03u, 4000, 40, false, false},
      {"every stage on", 0x8CB92BA72F3D8DD7u, 4000, 10, true, false},
      {"short delays fall back", 0xA0761D6478BD642Fu, 3000, 10, false, true},
  };
  for (const SessionStyle& style : styles) runSession(style);
}

}  // namespace
