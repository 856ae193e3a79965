// Parameter limits, defaults, synced delay times and the values the mapping derives.
#include <gtest/gtest.h>

#include <cstring>

#include "echo_params.h"
#include "echo_state.h"
#include "kmath.h"

namespace {

class Mapping : public ::testing::Test {
 protected:
  EchoState state = makePreparedState();
  float stored(int index) const { return state->macros[index]; }
};

struct StoreCase {
  const char* id;
  double value;
  double stored;
};

TEST_F(Mapping, SetParameterRoundsAndLimitsBeforeStoring) {
  const StoreCase cases[] = {
      {"sync.left", 6.5, 7},
      {"sync.left", 20, 13},
      {"sync.left", -3, 0},
      {"sync.right", 2.49, 2},
      {"bounce.seed", 1.5, 2},
      {"bounce.seed", 7, 2},
      {"sync.bpm", 300, 240},
      {"sync.bpm", 10, 40},
      {"sync.bpm", 97.3, static_cast<float>(97.3)},
      {"tone.low", 5, 20},
      {"tone.high", 30000, 20000},
      {"motion.rate", 0, 0.05f},
      {"comp.makeup", -1, 0},
      {"comp.threshold", -90, -60},
      {"comp.ratio", 0.5, 1},
      {"comp.ratio", 25, 20},
      {"mix.wet", 0.1, static_cast<float>(0.1)},
      {"mix.dry", 1.5, 1},
      {"verb.on", 0.5, 1},
      {"comp.on", 0.49, 0},
      {"sync.source", 1, 1},
  };
  for (const StoreCase& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.value));
    ASSERT_TRUE(setParameter(*state, c.id, c.value));
    int index = 0;
    while (std::strcmp(PARAMETER_IDS[index], c.id) != 0) ++index;
    EXPECT_EQ(stored(index), c.stored);
  }
}

TEST_F(Mapping, UnknownIdsAndIndicesChangeNothing) {
  float before[25];
  std::memcpy(before, state->macros, sizeof before);
  const double wetBefore = state->wetTarget;
  for (const char* id : {"Mix.wet", "mix.wet ", "mix", "", "sync.bpm\n", "comp.makeups"}) {
    EXPECT_FALSE(setParameter(*state, id, 0.25)) << '"' << id << '"';
  }
  for (double index : {25.0, -1.0, 2.5, 1e9, -0.5})
    EXPECT_FALSE(applyParameter(*state, index, 0.25)) << index;
  EXPECT_EQ(std::memcmp(before, state->macros, sizeof before), 0);
  EXPECT_EQ(state->wetTarget, wetBefore);
}

TEST_F(Mapping, IndicesNameTheIdsInHostOrder) {
  const char* expected[25] = {
      "sync.bpm",     "sync.left",   "sync.right",     "bounce.feedback", "bounce.cross",
      "bounce.seed",  "tone.low",    "tone.high",      "motion.rate",     "motion.depth",
      "space.width",  "space.bloom", "mix.dry",        "mix.wet",         "mix.duck",
      "master.level", "sync.source", "verb.on",        "verb.amount",     "sat.on",
      "sat.drive",    "comp.on",     "comp.threshold", "comp.ratio",      "comp.makeup"};
  for (int i = 0; i < 25; ++i) {
    EXPECT_STREQ(PARAMETER_IDS[i], expected[i]);
    // A huge value pins every parameter at its high limit.
    EXPECT_TRUE(applyParameter(*state, i, 1e6));
  }
  EXPECT_EQ(stored(0), 240);
  EXPECT_EQ(stored(1), 13);
  EXPECT_EQ(stored(7), 20000);
  EXPECT_EQ(stored(24), 24);
}

TEST(MappingTables, DefaultsAndDivisionsAreFloat32Values) {
  const double defaults[25] = {120,
                               5,
                               11,
                               0.5,
                               1,
                               1,
                               220,
                               6000,
                               0.4000000059604645,
                               0.20000000298023224,
                               1,
                               0.15000000596046448,
                               1,
                               0.5,
                               0,
                               0.8999999761581421,
                               0,
                               0,
                               0.3499999940395355,
                               0,
                               0.30000001192092896,
                               0,
                               -24,
                               4,
                               6};
  for (int i = 0; i < 25; ++i) EXPECT_EQ(static_cast<double>(MACRO_DEFAULTS[i]), defaults[i]) << i;
  const double beats[14] = {0.125,
                            0.1666666716337204,
                            0.25,
                            0.3333333432674408,
                            0.375,
                            0.5,
                            0.6666666865348816,
                            0.75,
                            1,
                            1.3333333730697632,
                            1.5,
                            2,
                            3,
                            4};
  for (int i = 0; i < 14; ++i) {
    EXPECT_EQ(static_cast<double>(DIVISION_BEATS[i]), beats[i]) << i;
    EXPECT_EQ(syncedDelaySeconds(120, i), beats[i] * 0.5) << i;
  }
}

TEST(MappingTables, SyncedDelaySeconds) {
  struct Case {
    double bpm, division, seconds;
  };
  const Case cases[] = {{120, 5, 0.25},    {40, 13, 3},
                        {60, 13, 4},       {120, 1, 0.0833333358168602},
                        {240, 0, 0.03125}, {300, 5.5, 0.1666666716337204},
                        {10, 13, 3},       {120, -4, 0.0625},
                        {120, 99, 2},      {45, 13, 2.6666666666666665}};
  for (const Case& c : cases)
    EXPECT_EQ(syncedDelaySeconds(c.bpm, c.division), c.seconds) << c.bpm << " " << c.division;
  EXPECT_EQ(syncedDelaySeconds(300, 5.5), syncedDelaySeconds(240, 6));
}

TEST_F(Mapping, DelayTimesReachTheLineInSamples) {
  ASSERT_TRUE(setParameter(*state, "sync.left", 1));
  EXPECT_EQ(state->line.delayL, 4000.0001192092896);
  ASSERT_TRUE(setParameter(*state, "sync.bpm", 40));
  EXPECT_EQ(state->line.delayR, 144000);  // 6 s at 40 BPM, halved once
}

TEST_F(Mapping, UnchangedDelayDoesNotRestartARunningCrossfade) {
  ASSERT_TRUE(setParameter(*state, "sync.left", 7));
  EXPECT_EQ(state->line.fadeL, 0);
  PlanarBlock io;
  ASSERT_TRUE(process(*state, io.block(0, 100)));
  const double fade = state->line.fadeL;
  const double previous = state->line.previousDelayL;
  ASSERT_TRUE(setParameter(*state, "mix.wet", 0.8));
  EXPECT_EQ(state->line.fadeL, fade);
  EXPECT_EQ(state->line.previousDelayL, previous);
  EXPECT_EQ(state->line.fadeR, 1);
}

TEST_F(Mapping, FeedbackSplitsBetweenStraightAndCrossed) {
  ASSERT_TRUE(setParameter(*state, "bounce.feedback", 1));
  ASSERT_TRUE(setParameter(*state, "bounce.cross", 0));
  EXPECT_EQ(state->straightFeedbackTarget, static_cast<double>(0.95f));
  EXPECT_EQ(state->crossFeedbackTarget, 0);
  ASSERT_TRUE(setParameter(*state, "bounce.cross", 1));
  EXPECT_EQ(state->straightFeedbackTarget, 0);
  EXPECT_EQ(state->crossFeedbackTarget, static_cast<double>(0.95f));
  // The defaults: feedback 0.5, all of it crossed.
  reset(*state);
  EXPECT_EQ(state->straightFeedbackTarget, 0);
  EXPECT_EQ(state->crossFeedbackTarget, static_cast<double>(0.475f));
}

TEST_F(Mapping, BloomDuckAndDriveLaws) {
  ASSERT_TRUE(setParameter(*state, "space.bloom", 1));
  EXPECT_EQ(state->bloomL.mix, 0.6);
  EXPECT_EQ(state->bloomR.mix, 0.6);
  EXPECT_EQ(state->bloomL.feedback, kmath::float32(0.72 + 0.22 * 0.8499999999999999));
  EXPECT_EQ(state->bloomR.feedback, static_cast<double>(0.907f));
  EXPECT_EQ(state->bloomL.damping, static_cast<double>(0.23f));
  ASSERT_TRUE(setParameter(*state, "space.bloom", 0));
  EXPECT_EQ(state->bloomL.mix, 0);
  EXPECT_EQ(state->bloomR.feedback, static_cast<double>(0.764f));

  EXPECT_EQ(state->duckFloor, 1);
  ASSERT_TRUE(setParameter(*state, "mix.duck", 1));
  EXPECT_EQ(state->duckFloor, kmath::float32(kmath::pow(10, -0.9)));
  EXPECT_NEAR(state->duckFloor, 0.1259, 1e-4);

  ASSERT_TRUE(setParameter(*state, "sat.drive", 1));
  EXPECT_EQ(state->driveL.amount, 0.2);
  EXPECT_EQ(state->driveR.amount, 0.2);
  EXPECT_EQ(state->satTrim, kmath::float32(6.0 / 21.0));
  ASSERT_TRUE(setParameter(*state, "sat.drive", 0));
  EXPECT_EQ(state->driveL.amount, 0);
  EXPECT_EQ(state->satTrim, 1);

  ASSERT_TRUE(setParameter(*state, "verb.amount", 1));
  EXPECT_EQ(state->verbR.mix, 0.5);
  EXPECT_EQ(state->verbL.feedback, kmath::float32(0.72 + 0.22 * 0.95));
  EXPECT_EQ(state->verbL.damping, kmath::float32(0.05 + 0.45 * 0.35));
}

TEST_F(Mapping, CompressorAndModulationSettings) {
  ASSERT_TRUE(setParameter(*state, "comp.threshold", -30));
  ASSERT_TRUE(setParameter(*state, "comp.ratio", 20));
  ASSERT_TRUE(setParameter(*state, "comp.makeup", 12));
  for (const DynamicsCompressorNode* c : {&state->compressorL, &state->compressorR}) {
    EXPECT_EQ(c->thresholdDb, -30);
    EXPECT_EQ(c->ratio, 20);
    EXPECT_EQ(c->makeupDb, 12);
    EXPECT_EQ(c->kneeDb, 6);
    EXPECT_EQ(c->attackSeconds, 0.008);
    EXPECT_EQ(c->releaseSeconds, 0.18);
  }
  ASSERT_TRUE(setParameter(*state, "motion.depth", 1));
  EXPECT_EQ(state->line.modDepth, 288);
  ASSERT_TRUE(setParameter(*state, "motion.rate", 8));
  EXPECT_EQ(state->line.phaseStep, 8.0 / 48000);
}

TEST_F(Mapping, SyncSourceIsStoredAndHeardNowhere) {
  const double targets[] = {state->dryTarget, state->wetTarget, state->line.delayL,
                            state->line.delayR};
  ASSERT_TRUE(setParameter(*state, "sync.source", 1));
  EXPECT_EQ(stored(16), 1);
  const double after[] = {state->dryTarget, state->wetTarget, state->line.delayL,
                          state->line.delayR};
  EXPECT_EQ(std::memcmp(targets, after, sizeof after), 0);
}

TEST_F(Mapping, ResetRestoresEveryDefaultBitForBit) {
  for (int i = 0; i < 25; ++i) ASSERT_TRUE(applyParameter(*state, i, -1e6));
  reset(*state);
  EXPECT_EQ(std::memcmp(state->macros, MACRO_DEFAULTS, sizeof MACRO_DEFAULTS), 0);
  EXPECT_EQ(state->seedMode, 1);
  EXPECT_EQ(state->masterTarget, static_cast<double>(0.9f));
}

}  // namespace
