// Peak follower: float32 envelope and coefficients, attack while the input is above the envelope.
#include "envelope_follower.h"

#include "math/kmath.h"

namespace {
double followerCoefficient(double seconds, double sampleRate) {
  const double t = kmath::clamp(seconds, 0.0001, 10);
  const double r = kmath::clamp(sampleRate, 8000, 384000);
  return kmath::float32(kmath::exp(-1 / (t * r)));
}
}  // namespace

EnvelopeFollower initEnvelopeFollower(double sampleRate) {
  EnvelopeFollower follower{};
  follower.sampleRate = sampleRate;
  follower.attackSeconds = 0.01;
  follower.releaseSeconds = 0.1;
  follower.attackCoef = followerCoefficient(follower.attackSeconds, sampleRate);
  follower.releaseCoef = followerCoefficient(follower.releaseSeconds, sampleRate);
  return follower;
}

void setEnvelopeFollowerMode(EnvelopeFollower& follower) { follower.mode = 0; }

void setEnvelopeFollowerAttack(EnvelopeFollower& follower, double seconds) {
  follower.attackSeconds = kmath::clamp(seconds, 0.0001, 2);
  follower.attackCoef = followerCoefficient(follower.attackSeconds, follower.sampleRate);
}

void setEnvelopeFollowerRelease(EnvelopeFollower& follower, double seconds) {
  follower.releaseSeconds = kmath::clamp(seconds, 0.001, 10);
  follower.releaseCoef = followerCoefficient(follower.releaseSeconds, follower.sampleRate);
}
