// One-pole attack/release peak follower; the echo ducks its wet signal by it.
#pragma once

#include "hot_inline.h"
#include "math/kmath.h"

struct EnvelopeFollower {
  double attackCoef;
  double attackSeconds;
  double envelope;
  double mode;
  double releaseCoef;
  double releaseSeconds;
  double sampleRate;
};

// Attack 0.01 s, release 0.1 s, envelope 0, peak mode.
EnvelopeFollower initEnvelopeFollower(double sampleRate);
// Peak detection is the only mode.
void setEnvelopeFollowerMode(EnvelopeFollower& follower);
void setEnvelopeFollowerAttack(EnvelopeFollower& follower, double seconds);
void setEnvelopeFollowerRelease(EnvelopeFollower& follower, double seconds);
TARNU_HOT_INLINE double envelopeFollowerTick(EnvelopeFollower& follower, double sample) {
  const double x = kmath::fabs(sample);
  const double k = x > follower.envelope ? follower.attackCoef : follower.releaseCoef;
  follower.envelope = kmath::float32(k * follower.envelope + (1 - k) * x);
  return follower.envelope;
}
