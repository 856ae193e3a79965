// Second-order IIR filter with audio-EQ-cookbook coefficients, rounded to float32;
// the low and high cuts of the echo's feedback paths.
#pragma once

#include "hot_inline.h"
#include "math/kmath.h"

// Filter types; 0 (lowpass) and 6 (high shelf) have no named constant.
constexpr double BIQUAD_HIGHPASS = 1;
constexpr double BIQUAD_BANDPASS = 2;
constexpr double BIQUAD_NOTCH = 3;
constexpr double BIQUAD_PEAKING = 4;
constexpr double BIQUAD_LOWSHELF = 5;

struct BiquadNode {
  double a1;
  double a2;
  double b0;
  double b1;
  double b2;
  double frequency;
  double gainDb;
  double q;
  double sampleRate;
  double type;
  double z1;
  double z2;
};

// Identity filter (b0 1) at 1000 Hz, Q 0.7071, until the coefficients are first computed.
BiquadNode initBiquadNode(double sampleRate);
void setBiquadNodeType(BiquadNode& node, double type);
void setBiquadNodeFrequency(BiquadNode& node, double hz);
void setBiquadNodeQ(BiquadNode& node, double q);
// The setters store only; call this once after changing what needs changing.
void updateBiquadNodeCoefficients(BiquadNode& node);
void resetBiquadNode(BiquadNode& node);
TARNU_HOT_INLINE double biquadNodeTick(BiquadNode& node, double x) {
  const double y = kmath::float32(node.b0 * x + node.z1);
  node.z1 = kmath::float32((node.b1 * x - node.a1 * y) + node.z2);
  node.z2 = kmath::float32(node.b2 * x - node.a2 * y);
  return y;
}
