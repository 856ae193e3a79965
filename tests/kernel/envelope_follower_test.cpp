// Envelope follower: coefficients from clamped times and rates, and the peak tick.
#include "envelope_follower.h"

#include <gtest/gtest.h>

#include "math/kmath.h"

namespace {

// Checks the follower's stored coefficients and its per-sample tick against the same formulas
// worked out here. A coefficient is exp(-1 / (seconds * rate)) rounded to float32, so expected
// values go through f32 to make exact comparison possible. Followers start at envelope 0 with
// default times, and a time setter recomputes the coefficient it affects.
double f32(double x) { return kmath::float32(x); }

TEST(EnvelopeFollower, ConstructorCoefficients) {
  const EnvelopeFollower f = initEnvelopeFollower(48000);
  EXPECT_EQ(f.attackSeconds, 0.01);
  EXPECT_EQ(f.releaseSeconds, 0.1);
  // 0.01 s at 48000 Hz is 480 samples, and the release's 0.1 s is 4800.
  EXPECT_EQ(f.attackCoef, f32(kmath::exp(-1.0 / 480)));
  EXPECT_EQ(f.releaseCoef, f32(kmath::exp(-1.0 / 4800)));
  EXPECT_EQ(f.envelope, 0);
  EXPECT_EQ(f.mode, 0);
  // The coefficient's rate is clamped to 8000 .. 384000; the stored rate is not.
  const EnvelopeFollower slow = initEnvelopeFollower(1000);
  EXPECT_EQ(slow.sampleRate, 1000);
  EXPECT_EQ(slow.attackCoef, f32(kmath::exp(-1.0 / (0.01 * 8000))));
  const EnvelopeFollower fast = initEnvelopeFollower(1e6);
  EXPECT_EQ(fast.releaseCoef, f32(kmath::exp(-1.0 / (0.1 * 384000))));
}

TEST(EnvelopeFollower, TimeSettersClampAndRecompute) {
  // For each setter, a time below the range, one above and one inside: attack is held to 0.0001 ..
  // 2 s, release to 0.001 .. 10 s.
  struct Case {
    bool attack;
    double in, stored;
  } cases[] = {{true, 0, 0.0001}, {true, 5, 2},    {true, 0.05, 0.05},
               {false, 0, 0.001}, {false, 20, 10}, {false, 0.5, 0.5}};
  for (const Case& c : cases) {
    EnvelopeFollower f = initEnvelopeFollower(48000);
    if (c.attack) {
      setEnvelopeFollowerAttack(f, c.in);
      EXPECT_EQ(f.attackSeconds, c.stored) << c.in;
      EXPECT_EQ(f.attackCoef, f32(kmath::exp(-1 / (c.stored * 48000)))) << c.in;
    } else {
      setEnvelopeFollowerRelease(f, c.in);
      EXPECT_EQ(f.releaseSeconds, c.stored) << c.in;
      EXPECT_EQ(f.releaseCoef, f32(kmath::exp(-1 / (c.stored * 48000)))) << c.in;
    }
  }
}

TEST(EnvelopeFollower, AttacksOnRiseAndReleasesOtherwise) {
  EnvelopeFollower f = initEnvelopeFollower(48000);
  setEnvelopeFollowerMode(f);
  // From 0 the envelope becomes coef * 0 + (1 - coef) * 1, about 0.00208.
  EXPECT_EQ(envelopeFollowerTick(f, 1), f32(1 - f.attackCoef));
  double env = f.envelope;
  for (int i = 0; i < 50; ++i) {
    // An input of 0 lies below the envelope, so the release coefficient applies.
    env = f32(f.releaseCoef * env);
    ASSERT_EQ(envelopeFollowerTick(f, 0), env) << i;
  }
  // Peak detection takes the magnitude.
  EnvelopeFollower a = initEnvelopeFollower(48000), b = initEnvelopeFollower(48000);
  for (double x : {0.3, -0.9, 0.2, -0.05})
    EXPECT_EQ(envelopeFollowerTick(a, x), envelopeFollowerTick(b, -x));
}

}  // namespace
