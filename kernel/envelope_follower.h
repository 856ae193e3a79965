// One-pole attack/release peak follower; the echo ducks its wet signal by it.
#pragma once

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
double envelopeFollowerTick(EnvelopeFollower& follower, double sample);
