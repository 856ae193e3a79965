// Drive node: the decimation table, shaper values, priming and the oversampled output.
#include "drive_node.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Checks a drive node that turns each input into four points between the previous input and the
// new one, shapes them, stores them in a float32 ring and returns the ring weighted by the 31
// decimation taps. The table is checked first, because the node's expected outputs are built from
// its taps and their sum. The later tests tick nodes that are fresh, set up by hand or reset, and
// compare the ring or the output exactly.
TEST(Waveshaper, FirIsSymmetricFloat32TableWithItsStoredSum) {
  double sum = 0;
  for (int i = 0; i < WAVESHAPER_FIR_TAPS; ++i) {
    EXPECT_EQ(WAVESHAPER_FIR[i], WAVESHAPER_FIR[30 - i]) << i;
    sum = sum + static_cast<double>(WAVESHAPER_FIR[i]);
  }
  EXPECT_EQ(sum, 0.9999999813735485);
  EXPECT_EQ(WAVESHAPER_FIR[15], 0.19966067f);
  EXPECT_EQ(WAVESHAPER_FIR[8], -0.02538982f);
  EXPECT_EQ(WAVESHAPER_FIR[1], 0.0012014264f);
  EXPECT_EQ(DRIVE_FIR, WAVESHAPER_FIR);
}

TEST(DriveNode, ConstantInputSettlesAtTheTapSum) {
  DriveNode n = initDriveNode(48000);
  EXPECT_EQ(n.amount, 0.4);
  EXPECT_FALSE(n.primed);
  // An input of 1 shapes to 1 at any amount, so the first output is the sum of the first four
  // taps.
  EXPECT_EQ(driveNodeTick(n, 1), 0.008213070221245289);
  for (int i = 1; i < 7; ++i)
    EXPECT_NE(driveNodeTick(n, 1), 0.9999999813735485) << i;  // taps not all filled
  // Each tick fills four slots, so seven ticks cover 28 of the 31 taps and the eighth, i = 7,
  // covers them all.
  for (int i = 7; i < 40; ++i) ASSERT_EQ(driveNodeTick(n, 1), 0.9999999813735485) << i;
}

TEST(DriveNode, ShaperValuesAndPriming) {
  // The shaper is x * (1 + k) / (1 + k * |x|) with k = 100 * amount, rounded to float32. For
  // amount 0.4 and x 0.5 that is 0.5 * 41 / 21 = 0.97619.
  struct Case {
    double amount, x, shaped;
  } cases[] = {
      {0.4, 0.5, 0.976190447807312},
      {0.4, 0.1, 0.8199999928474426},
      {0.4, -0.5, -0.976190447807312},
      {0, 0.3, static_cast<double>(0.3f)},
      {2, 1, 1},  // amount limited to 1: k 100, (1 * 101) / (100 + 1)
  };
  for (const Case& c : cases) {
    // A new node per case, since only an unprimed node copies its first input into the four
    // points.
    DriveNode n = initDriveNode(48000);
    setDriveAmount(n, c.amount);
    driveNodeTick(n, c.x);
    // Primed from itself: four copies of the shaped input, not a ramp from 0.
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(n.history[i], c.shaped) << c.amount << " " << c.x << " " << i;
    EXPECT_EQ(n.history[4], 0.0f);
    EXPECT_EQ(n.writeIndex, 4);
  }
  DriveNode n = initDriveNode(48000);
  setDriveAmount(n, -1);
  EXPECT_EQ(n.amount, 0);
  // Primes the node at 0, so the next tick has a previous input to start from.
  driveNodeTick(n, 0);
  driveNodeTick(n, 1);  // interpolated in quarters from the previous input
  EXPECT_EQ(n.history[4], 0.25f);
  EXPECT_EQ(n.history[5], 0.5f);
  EXPECT_EQ(n.history[6], 0.75f);
  EXPECT_EQ(n.history[7], 1.0f);
}

TEST(DriveNode, FirReadsNewestFirstAcrossTheRingWrap) {
  // At amount 0 the shaper is the identity, so a single oversampled 1 walks through the taps.
  DriveNode n = initDriveNode(48000);
  setDriveAmount(n, 0);
  // Marked as primed by hand, so the tick interpolates from previousInput instead of repeating its
  // input; starting at slot 30 makes its four writes cross the end of the ring.
  n.primed = true;
  n.writeIndex = 30;
  n.previousInput = 0;
  const double first = driveNodeTick(n, 0.25);  // writes 0.0625 .. 0.25 at slots 30, 31, 0, 1
  EXPECT_EQ(n.writeIndex, 2);
  const double expected = 0.25 * static_cast<double>(WAVESHAPER_FIR[0]) +
                          0.1875 * static_cast<double>(WAVESHAPER_FIR[1]) +
                          0.125 * static_cast<double>(WAVESHAPER_FIR[2]) +
                          0.0625 * static_cast<double>(WAVESHAPER_FIR[3]);
  EXPECT_EQ(first, expected);
}

TEST(DriveNode, ResetRestoresTheFreshResponseAndKeepsAmount) {
  DriveNode n = initDriveNode(48000);
  setDriveAmount(n, 0.7);
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> dist(-2, 2);
  for (int i = 0; i < 100; ++i) driveNodeTick(n, dist(rng));
  resetDriveNode(n);
  EXPECT_EQ(n.amount, 0.7);
  EXPECT_FALSE(n.primed);
  DriveNode fresh = initDriveNode(48000);
  // The reset node kept 0.7, while a new one starts at 0.4.
  setDriveAmount(fresh, 0.7);
  // 50 ticks write 200 points, so leftovers in the ring or a wrong starting position would show.
  for (int i = 0; i < 50; ++i) {
    const double x = i % 3 == 0 ? 0.8 : -0.1;
    ASSERT_EQ(driveNodeTick(n, x), driveNodeTick(fresh, x)) << i;
  }
}

}  // namespace
