// Stereo width node: weights from the clamped width, and the 2 x 2 mix.
#include "stereo_width_node.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Sets a width, checks the two weights derived from it, then checks the mix they give. Width is
// held to 0..1.5, with same = (1 + width) / 2 and cross = (1 - width) / 2, so 2 becomes 1.5 and
// gives 1.25 and -0.25.
TEST(StereoWidthNode, WidthSetsSameAndCrossWeights) {
  struct Case {
    double in, width, same, cross;
  } cases[] = {{-1, 0, 0.5, 0.5},
               {0, 0, 0.5, 0.5},
               {1, 1, 1, 0},
               {0.5, 0.5, 0.75, 0.25},
               {2, 1.5, 1.25, -0.25}};
  for (const Case& c : cases) {
    StereoWidthNode n = initStereoWidthNode(48000);
    setStereoWidth(n, c.in);
    EXPECT_EQ(n.width, c.width) << c.in;
    EXPECT_EQ(n.same, c.same) << c.in;
    EXPECT_EQ(n.cross, c.cross) << c.in;
  }
  StereoWidthNode n = initStereoWidthNode(48000);
  // NaN passes through the clamp instead of becoming a limit.
  setStereoWidth(n, NAN);
  EXPECT_TRUE(std::isnan(n.width));
}

TEST(StereoWidthNode, MixesEachSideWithTheOther) {
  StereoWidthNode n = initStereoWidthNode(48000);
  StereoPair p = stereoWidthTick(n, 0.3, -0.7);
  EXPECT_EQ(p.left, 0.3);  // fresh node passes through exactly
  EXPECT_EQ(p.right, -0.7);

  // At width 0 both weights are 0.5, so both sides become the average: (0.75 + 0.25) / 2 = 0.5.
  setStereoWidth(n, 0);
  p = stereoWidthTick(n, 0.75, 0.25);
  EXPECT_EQ(p.left, 0.5);
  EXPECT_EQ(p.right, 0.5);

  setStereoWidth(n, 1.5);
  p = stereoWidthTick(n, 1, 0);
  EXPECT_EQ(p.left, 1.25);
  EXPECT_EQ(p.right, -0.25);
  p = stereoWidthTick(n, 0.1, 0.2);  // no float32 rounding in the mix
  EXPECT_EQ(p.left, 0.1 * 1.25 + 0.2 * -0.25);
  EXPECT_EQ(p.right, 0.1 * -0.25 + 0.2 * 1.25);
}

}  // namespace
