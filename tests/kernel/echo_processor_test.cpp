// The echo chain: construction, block acceptance, echo positions per seed mode, smoothing,
// ducking, stage switches, reset, and how a non-finite input sample is read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "allocation_gate.h"
#include "echo_params.h"
#include "echo_state.h"

namespace {

// Checks the whole echo chain, from creating and preparing a state, through setting parameters by
// name, to processing planar blocks of at most 128 frames. Most tests render through runFrames,
// which asks one callback for each input sample and hands each output frame to another, then look
// at the sound or at fields of the state. Several run two states side by side, or one before and
// after a change, and compare them byte for byte. This helper exposes a float's bits, so that a
// negative zero does not pass for silence.
std::uint32_t bitsOf(float x) {
  std::uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// One sample per frame and channel, in rendering order.
struct Rendered {
  std::vector<float> left, right;
};

// Renders `frames` frames of an impulse on the chosen inputs at frame 0.
Rendered renderImpulse(BrisquelleState& state, long frames, float impulseL, float impulseR) {
  Rendered out;
  runFrames(
      state, frames, [&](long f, int c) { return f == 0 ? (c == 0 ? impulseL : impulseR) : 0.0f; },
      [&](long, float l, float r) {
        out.left.push_back(l);
        out.right.push_back(r);
      });
  return out;
}

// Skips frame 0, where the dry impulse itself is heard, and returns the first frame with any echo,
// or -1 if there is none.
long firstSoundAfterStart(const std::vector<float>& samples) {
  for (std::size_t i = 1; i < samples.size(); ++i) {
    if (samples[i] != 0.0f) return static_cast<long>(i);
  }
  return -1;
}

TEST(EchoProcessor, FreshStateCarriesDefaultsAndTheSmoothingCoefficient) {
  EchoState state(createState());
  ASSERT_TRUE(state);
  EXPECT_FALSE(state->prepared);
  // This is exp(-1/960) rounded to float32: 960 frames are 20 ms at 48 kHz.
  EXPECT_EQ(state->smoothingCoef, 0.9989588856697083);
  EXPECT_EQ(std::memcmp(state->macros, MACRO_DEFAULTS, sizeof MACRO_DEFAULTS), 0);
  EXPECT_EQ(state->line.delayL, 12000);
  EXPECT_EQ(state->line.delayR, 48000);
  EXPECT_EQ(state->drySmoothed, 1);
  // The default is a float32 0.9, so it is widened from 0.9f; the double 0.9 is a different
  // number.
  EXPECT_EQ(state->masterSmoothed, static_cast<double>(0.9f));
  EXPECT_EQ(state->bloomR.comb1.length, 1730u);  // right-hand reverbs follow the 49008 tuning
  EXPECT_EQ(state->verbL.comb1.length, 1695u);
  PlanarBlock io;
  EXPECT_FALSE(process(*state, io.block(0, 1)));  // not prepared yet
}

TEST(EchoProcessor, WhicheverAllocationFailsNoStateIsBuilt) {
  // The state record, two delay rings and four reverbs of six buffers each.
  for (unsigned skip = 0; skip < 27; ++skip) {
    kernelFailAllocations(skip, 1);
    EchoState state(createState());
    EXPECT_FALSE(state) << "allocation " << skip;
  }
  // Skipping all 27 lets construction succeed and shows that the count is complete. The armed
  // failure has not been used up, so the gate must be cleared afterwards.
  kernelFailAllocations(27, 1);
  EchoState state(createState());
  EXPECT_TRUE(state);
  kernelFailAllocations(0, 0);
}

TEST(EchoProcessor, PrepareAcceptsOnlyTheOneConfiguration) {
  // Each entry differs from the accepted {2, 128, 2, 48000} in a single field, so no refusal can
  // be put down to another one.
  const PrepareConfig refused[] = {{2, 128, 2, 44100},
                                   {2, 64, 2, 48000},
                                   {1, 128, 2, 48000},
                                   {2, 128, 1, 48000},
                                   {2, 128, 2, std::numeric_limits<double>::quiet_NaN()},
                                   {2, 128, 2, std::numeric_limits<double>::infinity()}};
  EchoState state = makePreparedState();
  ASSERT_TRUE(state->prepared);
  PlanarBlock io;
  for (const PrepareConfig& config : refused) {
    EXPECT_FALSE(prepare(*state, config)) << config.sampleRate << " " << config.maxFrames;
    // A refused prepare also takes away the earlier preparation, so processing stops until a valid
    // one succeeds.
    EXPECT_FALSE(state->prepared);
    EXPECT_FALSE(process(*state, io.block(0, 1)));
    // Prepares again, so that the next entry also starts from a prepared state.
    ASSERT_TRUE(prepare(*state, PrepareConfig{2, 128, 2, 48000}));
  }
}

TEST(EchoProcessor, MalformedBlocksAreRefusedWhole) {
  EchoState state = makePreparedState();
  PlanarBlock io;
  for (float& s : io.input) s = 0.5f;
  // A marker the chain would not produce here, so any sample written by a refused block, or
  // outside the requested range, shows up.
  for (float& s : io.output) s = -7.0f;
  struct Case {
    const char* what;
    AudioBlock block;
  };
  // Offset 100 plus 28 frames ends exactly at 128, the largest end allowed; the first case goes
  // one frame further.
  AudioBlock good = io.block(100, 28);
  // Copies the good block and changes one thing in it, so the refusal comes from that change
  // alone.
  auto with = [&](auto change) {
    AudioBlock b = good;
    change(b);
    return b;
  };
  const Case cases[] = {
      {"offset + frames 129", io.block(100, 29)},
      {"frames 129", io.block(0, 129)},
      {"negative frames", io.block(0, -1)},
      {"fractional frames", io.block(0, 2.5)},
      {"fractional offset", io.block(0.5, 2)},
      {"negative offset", io.block(-1, 2)},
      {"capacity 0", with([](AudioBlock& b) { b.capacity = 0; })},
      {"fractional capacity", with([](AudioBlock& b) { b.capacity = 127.5; })},
      {"past the capacity", with([](AudioBlock& b) { b.capacity = 120; })},
      {"one input channel", with([](AudioBlock& b) { b.inputChannels = 1; })},
      {"three output channels", with([](AudioBlock& b) { b.outputChannels = 3; })},
      {"short input view", with([](AudioBlock& b) { b.input.length = 255; })},
      {"short output view", with([](AudioBlock& b) { b.output.length = 255; })},
      {"NaN frames", io.block(0, std::numeric_limits<double>::quiet_NaN())},
  };
  // Remembered because a refused block must leave the state as well as the output untouched.
  const double smoothed = state->wetSmoothed;
  for (const Case& c : cases) EXPECT_FALSE(process(*state, c.block)) << c.what;
  for (float s : io.output) ASSERT_EQ(s, -7.0f);
  EXPECT_EQ(state->line.writeIndex, 0);
  EXPECT_EQ(state->wetSmoothed, smoothed);

  ASSERT_TRUE(process(*state, good));
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < 128; ++i) {
      // The layout is planar: channel 1 starts 128 samples after channel 0. Frames before the
      // offset keep the marker.
      const float s = io.output[128 * c + i];
      if (i < 100) {
        EXPECT_EQ(s, -7.0f) << c << ":" << i;
      } else {
        EXPECT_EQ(s, 0.45f) << c << ":" << i;  // dry 1 x input 0.5 x level 0.9
      }
    }
  }
  // The line advances once per processed frame, not once per block size, and the refused blocks
  // did not move it.
  EXPECT_EQ(state->line.writeIndex, 28);
}

TEST(EchoProcessor, ZeroFramesChangesNothingNotEvenTheSmoothers) {
  EchoState state = makePreparedState();
  // Gives the smoother somewhere to go; without a changed target, a step taken by mistake would
  // not be visible.
  ASSERT_TRUE(setParameter(*state, "mix.dry", 0));
  PlanarBlock io;
  ASSERT_TRUE(process(*state, io.block(64, 0)));
  EXPECT_EQ(state->drySmoothed, 1);
  ASSERT_TRUE(process(*state, io.block(64, 1)));
  // One frame towards 0 leaves 1 * smoothingCoef, rounded to float32 as the smoothers are.
  EXPECT_EQ(state->drySmoothed, static_cast<double>(static_cast<float>(1 * state->smoothingCoef)));
}

TEST(EchoProcessor, ImpulseGivesTheOutputLevelAtOnce) {
  EchoState state = makePreparedState();
  // The gains start at their targets rather than rising from 0, so the first frame is already at
  // full level: 1 * 0.9.
  const Rendered out = renderImpulse(*state, 1, 1.0f, 1.0f);
  EXPECT_EQ(out.left[0], 0.9f);
  EXPECT_EQ(out.right[0], 0.9f);
}

TEST(EchoProcessor, EchoesAppearWhereTheSeedModeSendsThem) {
  // Defaults: left delay 12000 frames, right 48000, all feedback crossed.
  struct Case {
    double seed;
    float inL, inR;
    long firstLeft, firstRight;
  };
  // Mode 1 sends both inputs into the left line, mode 2 into the right, and mode 0 keeps the sides
  // apart. The first echo appears after that line's own delay and then crosses over, so the other
  // side answers at 12000 + 48000 = 60000 in each case.
  const Case cases[] = {{1, 1.0f, 1.0f, 12000, 60000},
                        {2, 1.0f, 1.0f, 60000, 48000},
                        {0, 0.0f, 1.0f, 60000, 48000},
                        {0, 1.0f, 0.0f, 12000, 60000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    EchoState state = makePreparedState();
    // Modulation would shift the read position and with it the frame at which an echo is first
    // heard.
    ASSERT_TRUE(setParameter(*state, "motion.depth", 0));
    ASSERT_TRUE(setParameter(*state, "bounce.seed", c.seed));
    // 61000 frames reach just past the crossed echo at 60000.
    const Rendered out = renderImpulse(*state, 61000, c.inL, c.inR);
    EXPECT_EQ(firstSoundAfterStart(out.left), c.firstLeft);
    EXPECT_EQ(firstSoundAfterStart(out.right), c.firstRight);
  }
}

TEST(EchoProcessor, SilenceInGivesSilenceOutWithEveryStageOn) {
  EchoState state = makePreparedState();
  for (const char* id : {"verb.on", "sat.on", "comp.on", "mix.duck", "space.bloom"})
    setParameter(*state, id, 1);
  bool silent = true;
  runFrames(
      *state, 20000, [](long, int) { return 0.0f; },
      [&](long, float l, float r) { silent = silent && bitsOf(l) == 0 && bitsOf(r) == 0; });
  EXPECT_TRUE(silent);
}

TEST(EchoProcessor, SmoothedGainsFollowAOnePoleWithA20msTimeConstant) {
  EchoState state = makePreparedState();
  ASSERT_TRUE(setParameter(*state, "mix.wet", 1));
  // Setting the parameter moves only the target; the smoothed gain starts to move with the next
  // frame.
  EXPECT_EQ(state->wetSmoothed, 0.5);
  PlanarBlock io;
  ASSERT_TRUE(process(*state, io.block(0, 1)));
  // One frame goes from 0.5 towards 1 and leaves the distance multiplied by the coefficient: 1 -
  // 0.5 * 0.99896 = 0.50052.
  EXPECT_EQ(state->wetSmoothed,
            static_cast<double>(static_cast<float>(1 + (0.5 - 1) * state->smoothingCoef)));
  // Counts the frame already processed and shortens the last block, so exactly 960 frames have
  // run: 1 + 7 * 128 + 63.
  for (int frames = 1; frames < 960;) {
    const int n = 960 - frames < 128 ? 960 - frames : 128;
    ASSERT_TRUE(process(*state, io.block(0, n)));
    frames += n;
  }
  // After one time constant the gain has covered 1 - 1/e of the way, about 63 percent. The
  // tolerance leaves room for float32 rounding on each frame.
  EXPECT_NEAR((state->wetSmoothed - 0.5) / 0.5, 1 - 0.36787944117144233, 2e-4);
}

TEST(EchoProcessor, DelayChangeCrossfadesOver48ms) {
  EchoState state = makePreparedState();
  ASSERT_TRUE(setParameter(*state, "sync.left", 7));
  PlanarBlock io;
  // 2304 frames are 18 blocks of 128. The fade is still running before each of them and complete
  // after the last.
  for (int frames = 0; frames < 2304; frames += 128) {
    EXPECT_LT(state->line.fadeL, 1);
    ASSERT_TRUE(process(*state, io.block(0, 128)));
  }
  EXPECT_EQ(state->line.fadeL, 1);
  EXPECT_EQ(state->line.delayL, 18000);
}

// Renders a steady tone with the given duck depth; returns the output with dry off.
Rendered renderDucked(double duck) {
  EchoState state = makePreparedState();
  setParameter(*state, "mix.dry", 0);
  setParameter(*state, "mix.duck", duck);
  // Silence first, so the dry gain has settled and only the wet signal is heard.
  runFrames(
      *state, 120000, [](long, int) { return 0.0f; }, [](long, float, float) {});
  Rendered out;
  // The tone is a square wave of 0.6 that flips every 40 frames for 13000 frames; then come two
  // seconds of silence for the ducking to release.
  runFrames(
      *state, 13000 + 96000,
      [](long f, int) { return f < 13000 ? ((f / 40) % 2 ? 0.6f : -0.6f) : 0.0f; },
      [&](long, float l, float r) {
        out.left.push_back(l);
        out.right.push_back(r);
      });
  return out;
}

TEST(EchoProcessor, FullDuckingHoldsTheWetSignalAtTheFloorUntilTheInputStops) {
  const Rendered open = renderDucked(0);
  const Rendered ducked = renderDucked(1);
  // The floor is 10^(-18/20), a gain of -18 dB, rounded to float32.
  const double floor = static_cast<float>(0.12589254117941673);
  // The first left echo starts at 12000 and the tone lasts until 13000, so here wet sound and a
  // loud input overlap. Both renders differ only in the duck depth, so their quotient is the
  // ducking gain.
  for (long f = 12100; f < 13000; f += 7) {
    ASSERT_NE(open.left[f], 0.0f);
    EXPECT_NEAR(ducked.left[f] / open.left[f], floor, 1e-6) << f;
  }
  // Two seconds after the input stops the follower has released and the gain is back.
  for (long f = 13000 + 96000 - 900; f < 13000 + 96000; f += 7) {
    // Frames where the undecked-free reference is silent have no quotient and are skipped.
    if (open.right[f] != 0.0f) {
      EXPECT_NEAR(ducked.right[f] / open.right[f], 1, 1e-3) << f;
    }
  }
}

TEST(EchoProcessor, SwitchedOffStageKeepsItsTailForLater) {
  EchoState state = makePreparedState();
  setParameter(*state, "verb.on", 1);
  // A short burst fills the reverb; the remaining frames let its tail develop while the stage is
  // on.
  runFrames(
      *state, 4000, [](long f, int) { return f < 100 ? 0.8f : 0.0f; }, [](long, float, float) {});
  setParameter(*state, "verb.on", 0);
  // Any moving index or changing comb store would show that the stage is still being run while
  // switched off.
  const double index = state->verbL.comb1Index;
  const double store = state->verbR.comb3Store;
  runFrames(
      *state, 3000, [](long, int) { return 0.0f; }, [](long, float, float) {});
  EXPECT_EQ(state->verbL.comb1Index, index);
  EXPECT_EQ(state->verbR.comb3Store, store);
  setParameter(*state, "verb.on", 1);
  // Only 7000 frames have passed, less than the 12000 of the shorter delay, so no echo can be
  // mistaken for the tail.
  float tail = 0.0f;
  runFrames(
      *state, 1, [](long, int) { return 0.0f; }, [&](long, float l, float) { tail = l; });
  EXPECT_NE(tail, 0.0f);  // line and bloom are still silent: what is heard is the resumed tail
}

TEST(EchoProcessor, LinkedCompressorsStayInStep) {
  EchoState state = makePreparedState();
  setParameter(*state, "comp.on", 1);
  setParameter(*state, "comp.threshold", -40);
  setParameter(*state, "comp.ratio", 9);
  // The left input is loud and the right nearly silent, so compressors that each followed their
  // own side would drift apart.
  runFrames(
      *state, 30000,
      [](long f, int c) { return c == 0 ? ((f % 300) < 150 ? 0.9f : -0.9f) : 0.01f; },
      [](long, float, float) {});
  // Makes sure that the compressors are working hard, as two idle ones would match as well.
  EXPECT_GT(state->compressorL.reductionDb, 10);
  EXPECT_EQ(std::memcmp(&state->compressorL, &state->compressorR, sizeof(DynamicsCompressorNode)),
            0);
}

TEST(EchoProcessor, ResetClearsTailsAndKeepsThePreparedFlag) {
  EchoState state = makePreparedState();
  for (const char* id : {"verb.on", "sat.on", "comp.on"}) setParameter(*state, id, 1);
  // A changed filter setting lets the comparison below catch a parameter that did not return to
  // its default.
  setParameter(*state, "tone.low", 900);
  runFrames(
      *state, 20000,
      [](long f, int c) { return static_cast<float>((f * (c + 3)) % 97) / 97.0f - 0.5f; },
      [](long, float, float) {});
  reset(*state);
  EXPECT_TRUE(state->prepared);
  // Unlike the reset of the delay line alone, this one puts the parameters back to their defaults
  // too, which switches the reverb off again.
  EXPECT_EQ(std::memcmp(state->macros, MACRO_DEFAULTS, sizeof MACRO_DEFAULTS), 0);
  EXPECT_EQ(state->verbOn, 0);
  // A fresh state and the reset one render an impulse identically.
  EchoState fresh = makePreparedState();
  // 30000 frames run past the first left echo at 12000, so remains in the rings or filters have
  // time to be heard.
  const Rendered a = renderImpulse(*state, 30000, 1.0f, 0.5f);
  const Rendered b = renderImpulse(*fresh, 30000, 1.0f, 0.5f);
  EXPECT_EQ(std::memcmp(a.left.data(), b.left.data(), a.left.size() * sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(a.right.data(), b.right.data(), a.right.size() * sizeof(float)), 0);
}

TEST(EchoProcessor, NonFiniteInputIsReadAsSilence) {
  const float poisons[] = {std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity()};
  for (double wet : {0.5, 0.0}) {
    for (float poison : poisons) {
      SCOPED_TRACE(std::to_string(poison) + " wet " + std::to_string(wet));
      EchoState hit = makePreparedState();
      EchoState clean = makePreparedState();
      // Both states get the same settings, with the stages that keep state of their own switched
      // on, so a bad value that slipped in would linger in one of them.
      for (BrisquelleState* s : {hit.get(), clean.get()}) {
        setParameter(*s, "mix.wet", wet);
        for (const char* id : {"verb.on", "sat.on", "comp.on"}) setParameter(*s, id, 1);
      }
      // Builds a signal that is the same for both states except at frame 500 of channel 1, which
      // holds the given value.
      auto source = [](float at500) {
        return [at500](long f, int c) {
          return f == 500 && c == 1 ? at500 : static_cast<float>((f % 50) - 25) / 50.0f;
        };
      };
      std::vector<float> a, b;
      runFrames(*hit, 30000, source(poison), [&](long, float l, float r) {
        a.insert(a.end(), {l, r});
      });
      runFrames(*clean, 30000, source(0.0f), [&](long, float l, float r) {
        b.insert(b.end(), {l, r});
      });
      // The state given the bad sample must match, bit for bit, the one given a plain 0 there,
      // through the later echoes as well.
      ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    }
  }
}

// Input at the edge of float32's range overflows the feedback filters' float32 state. Neither the
// rings nor the filters may keep the non-finite result, or the echo would stay NaN until a reset:
// one ring length after the burst at the latest, the output is finite again. (With makeup gain
// the output itself may overflow while the burst lasts.)
TEST(EchoProcessor, HugeInputBurstLeavesFiniteOutputWithinOneRingLength) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, double>> settings;
  };
  const Case cases[] = {
      {"defaults", {}},
      {"full feedback, straight",
       {{"bounce.feedback", 1}, {"bounce.cross", 0}, {"bounce.seed", 0}}},
      {"every stage on",
       {{"verb.on", 1}, {"sat.on", 1}, {"comp.on", 1}, {"space.bloom", 1}, {"mix.duck", 1}}},
      {"compressor makeup", {{"comp.on", 1}, {"comp.threshold", 0}, {"comp.makeup", 24}}},
  };
  for (const Case& c : cases) {
    for (float huge : {3.4e38f, -3.4e38f, std::numeric_limits<float>::max()}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(huge));
      EchoState state = makePreparedState();
      // Asserted so that a misspelled name or refused value cannot quietly turn a case into the
      // defaults.
      for (const auto& [id, value] : c.settings) ASSERT_TRUE(setParameter(*state, id, value));
      const long burstStart = 1000;
      const long burstEnd = burstStart + 40;
      const long ring = static_cast<long>(state->line.bufferL.length);
      // Stays at -1 when the output never overflows, which also passes the check below.
      long lastNonFinite = -1;
      // Renders one full ring length after the burst, so each slot is written again, and 30000
      // frames more to see that the output stays finite.
      runFrames(
          *state, burstEnd + ring + 30000,
          [&](long f, int ch) {
            if (f >= burstStart && f < burstEnd) return huge;
            // Ordinary sound of at most 0.25 surrounds the burst and keeps the chain busy while it
            // recovers.
            return static_cast<float>((f * (ch + 3)) % 101 - 50) / 200.0f;
          },
          [&](long f, float l, float r) {
            if (!std::isfinite(l) || !std::isfinite(r)) lastNonFinite = f;
          });
      EXPECT_LT(lastNonFinite, burstEnd + ring);
      long nonFiniteSamples = 0;
      // Looks at the rings directly, since a bad sample could sit in a slot that the last output
      // frames did not read.
      for (const Float32Buffer* buffer : {&state->line.bufferL, &state->line.bufferR})
        for (std::size_t i = 0; i < buffer->length; ++i)
          nonFiniteSamples += !std::isfinite(buffer->samples[i]);
      EXPECT_EQ(nonFiniteSamples, 0);
      // The filters feed on their own state, so a single non-finite value left there would spoil
      // each sample that follows.
      for (const BiquadNode* b : {&state->line.highpassL, &state->line.highpassR,
                                  &state->line.lowpassL, &state->line.lowpassR})
        EXPECT_TRUE(std::isfinite(b->z1) && std::isfinite(b->z2));
    }
  }
}

}  // namespace
