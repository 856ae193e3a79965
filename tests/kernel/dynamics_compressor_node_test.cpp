// Dynamics compressor: setter limits, coefficients, the knee, smoothing, the 60 dB cap, makeup.
#include "dynamics_compressor_node.h"

#include <gtest/gtest.h>

#include <cmath>

#include "math/kmath.h"

namespace {

// Checks a compressor that turns a detector value into dB, derives the wanted reduction from
// threshold, ratio and knee, smooths it into reductionDb and scales the sample by makeup less
// reduction. Setters clamp their value and, for the two times, also refresh the coefficient that
// the tick smooths with. Expected coefficients and reductions are rounded to float32 by this
// helper, because the node keeps them at that precision.
double f32(double x) { return kmath::float32(x); }

TEST(DynamicsCompressorNode, ConstructorSettingsAndCoefficients) {
  const DynamicsCompressorNode n = initDynamicsCompressorNode(48000);
  EXPECT_EQ(n.thresholdDb, -18);
  EXPECT_EQ(n.ratio, 4);
  EXPECT_EQ(n.kneeDb, 6);
  EXPECT_EQ(n.attackSeconds, 0.005);
  EXPECT_EQ(n.releaseSeconds, 0.08);
  EXPECT_EQ(n.makeupDb, 0);
  EXPECT_EQ(n.maxReductionDb, 60);
  EXPECT_EQ(n.reductionDb, 0);
  // The coefficient is exp(-1 / samples): 0.005 s is 240 samples at 48 kHz, and 0.08 s is 3840.
  EXPECT_EQ(n.attackCoef, f32(kmath::exp(-1.0 / 240)));
  EXPECT_EQ(n.releaseCoef, f32(kmath::exp(-1.0 / 3840)));
  const DynamicsCompressorNode slow = initDynamicsCompressorNode(1000);
  // For coefficients a rate of 1000 counts as 8000, so the attack spans 40 samples instead of 5.
  EXPECT_EQ(slow.attackCoef, f32(kmath::exp(-1.0 / (0.005 * 8000)))) << "coefficient rate clamped";
}

TEST(DynamicsCompressorNode, SettersClamp) {
  DynamicsCompressorNode n = initDynamicsCompressorNode(48000);
  // Pairs a setter with the field it should change, so one loop covers them all. An attack of 0 is
  // allowed and gives coefficient 0, whereas a release of 0 is raised to 0.001 s.
  struct Case {
    void (*set)(DynamicsCompressorNode&, double);
    double DynamicsCompressorNode::*field;
    double in, stored;
  } cases[] = {
      {setDynamicsCompressorRatio, &DynamicsCompressorNode::ratio, 5000, 1000},
      {setDynamicsCompressorRatio, &DynamicsCompressorNode::ratio, 0.5, 1},
      {setDynamicsCompressorThreshold, &DynamicsCompressorNode::thresholdDb, -100, -80},
      {setDynamicsCompressorThreshold, &DynamicsCompressorNode::thresholdDb, 5, 0},
      {setDynamicsCompressorKnee, &DynamicsCompressorNode::kneeDb, -1, 0},
      {setDynamicsCompressorKnee, &DynamicsCompressorNode::kneeDb, 100, 72},
      {setDynamicsCompressorMakeup, &DynamicsCompressorNode::makeupDb, 48, 36},
      {setDynamicsCompressorMakeup, &DynamicsCompressorNode::makeupTargetDb, -30, -24},
      {setDynamicsCompressorAttack, &DynamicsCompressorNode::attackSeconds, 2, 1},
      {setDynamicsCompressorAttack, &DynamicsCompressorNode::attackCoef, 0, 0},
      {setDynamicsCompressorRelease, &DynamicsCompressorNode::releaseSeconds, 0, 0.001},
      {setDynamicsCompressorRelease, &DynamicsCompressorNode::releaseSeconds, 20, 10},
  };
  for (const Case& c : cases) {
    c.set(n, c.in);
    EXPECT_EQ(n.*c.field, c.stored) << c.in;
  }
  // The last makeup case wrote -24; the value in use and its target must move together.
  EXPECT_EQ(n.makeupDb, n.makeupTargetDb);
  // Set again because the table left the attack at 0. The limited times of 1 s and 10 s span 48000
  // and 480000 samples.
  setDynamicsCompressorAttack(n, 2);
  EXPECT_EQ(n.attackCoef, f32(kmath::exp(-1.0 / 48000)));
  setDynamicsCompressorRelease(n, 20);
  EXPECT_EQ(n.releaseCoef, f32(kmath::exp(-1.0 / 480000)));
}

// With an instant attack the smoothed reduction lands on the wanted reduction at once.
TEST(DynamicsCompressorNode, WantedReductionThroughTheKnee) {
  // Outside the knee the reduction is the excess over the threshold times 1 - 1/ratio: 18 * 0.75 =
  // 13.5. Inside it is slope * (over + knee/2)^2 / (2 * knee), so at the threshold 0.75 * 9 / 12 =
  // 0.5625. A ratio of 1000 counts as a full limiter with slope 1, not 0.999.
  struct Case {
    double threshold, ratio, knee, detector, wanted;
  } cases[] = {
      {-18, 4, 6, 1.0, 13.5},    // 18 dB over, slope 0.75
      {-18, 4, 6, -1.0, 13.5},   // magnitude
      {0, 4, 6, 1.0, 0.5625},    // at the threshold: middle of the knee
      {0, 4, 6, 0.5, 0},         // more than half a knee below
      {-18, 4, 0, 1.0, 13.5},    // hard knee
      {0, 4, 0, 1.0, 0},         // hard knee, exactly at the threshold
      {-18, 5000, 6, 1.0, 18},   // ratio limited to 1000: slope exactly 1
      {-18, 1, 6, 1.0, 0},       // ratio 1: no compression
      {-18, 4, 6, 0.0, 0},       // silence counts as -240 dB
      {-80, 1000, 0, 1e-13, 0},  // not above 1e-12: -240 dB
  };
  for (const Case& c : cases) {
    DynamicsCompressorNode n = initDynamicsCompressorNode(48000);
    setDynamicsCompressorThreshold(n, c.threshold);
    setDynamicsCompressorRatio(n, c.ratio);
    setDynamicsCompressorKnee(n, c.knee);
    setDynamicsCompressorAttack(n, 0);
    // The sample is 1 and the makeup 0 dB, so the returned value is the gain itself.
    const double out = dynamicsCompressorNodeTick(n, 1, c.detector);
    EXPECT_EQ(n.reductionDb, f32(c.wanted))
        << c.threshold << " " << c.ratio << " " << c.knee << " " << c.detector;
    EXPECT_NEAR(out, std::pow(10.0, -f32(c.wanted) / 20), 1e-15);
  }
}

TEST(DynamicsCompressorNode, ReductionSmoothsUpAndDown) {
  DynamicsCompressorNode n = initDynamicsCompressorNode(48000);
  dynamicsCompressorNodeTick(n, 1, 1.0);
  // The first tick starts from a reduction of 0, so one attack step covers the fraction 1 -
  // attackCoef of the wanted 13.5 dB.
  EXPECT_EQ(n.reductionDb, f32(13.5 * (1 - n.attackCoef)));
  const double held = n.reductionDb;
  // A silent detector wants no reduction. The target is now below the held value, so the release
  // coefficient takes over.
  dynamicsCompressorNodeTick(n, 1, 0);
  EXPECT_EQ(n.reductionDb, f32(n.releaseCoef * held + 0 * (1 - n.releaseCoef)));
  // Reset clears the smoothed reduction but leaves the settings alone.
  resetDynamicsCompressorNode(n);
  EXPECT_EQ(n.reductionDb, 0);
  EXPECT_EQ(n.thresholdDb, -18);
}

TEST(DynamicsCompressorNode, GainIsMakeupLessReductionCappedAt60Db) {
  DynamicsCompressorNode n = initDynamicsCompressorNode(48000);
  EXPECT_EQ(dynamicsCompressorNodeTick(n, 0.3, 0), 0.3)
      << "no makeup, no reduction: gain exactly 1";
  setDynamicsCompressorMakeup(n, 6);
  // 6 dB is a factor of 10^(6/20) = 1.99526, reached on the first tick after the setter.
  EXPECT_NEAR(dynamicsCompressorNodeTick(n, 1, 0), 1.9952623149688795, 1e-15);

  DynamicsCompressorNode hot = initDynamicsCompressorNode(48000);
  setDynamicsCompressorThreshold(hot, -80);
  setDynamicsCompressorRatio(hot, 1000);
  setDynamicsCompressorKnee(hot, 0);
  setDynamicsCompressorAttack(hot, 0);
  // A detector of 1e6 is 120 dB, 200 dB above the threshold of -80, and slope 1 asks for all of
  // it.
  const double out = dynamicsCompressorNodeTick(hot, 1, 1e6);  // wants 200 dB
  // The smoothed state keeps the full 200 dB; the cap applies only when the gain is formed, giving
  // 10^(-60/20) = 0.001.
  EXPECT_EQ(hot.reductionDb, 200);
  EXPECT_NEAR(out, 1e-3, 1e-17);
}

}  // namespace
