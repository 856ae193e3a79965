// Cookbook biquad: coefficients rounded to float32, transposed direct form II with float32 state.
#include "biquad_node.h"

#include "math/kmath.h"

namespace {
constexpr double TWO_PI = 6.283185307179586;
}

BiquadNode initBiquadNode(double sampleRate) {
  BiquadNode node{};
  node.sampleRate = sampleRate;
  node.frequency = 1000;
  node.q = 0.7071;
  node.b0 = 1;
  return node;
}

void setBiquadNodeType(BiquadNode& node, double type) {
  node.type = kmath::clamp(kmath::round(type), 0, 6);
}

void setBiquadNodeFrequency(BiquadNode& node, double hz) {
  const double ceiling = 0.45 * node.sampleRate;
  if (hz < 10) {
    node.frequency = 10;
  } else if (ceiling < hz) {
    node.frequency = ceiling;
  } else {
    node.frequency = hz;
  }
}

void setBiquadNodeQ(BiquadNode& node, double q) { node.q = kmath::clamp(q, 0.0001, 40); }

void updateBiquadNodeCoefficients(BiquadNode& node) {
  using kmath::float32;
  const double w = (node.frequency * TWO_PI) / node.sampleRate;
  const double c = float32(kmath::cos(w));
  const double s = float32(kmath::sin(w));
  const double alpha = s / (2 * node.q);
  const double t = node.type;

  if (t == 0 || t == 1 || t == 2 || t == 3) {
    const double a0 = 1 + alpha;
    node.a1 = float32((-2 * c) / a0);
    node.a2 = float32((1 - alpha) / a0);
    if (t == 0) {
      node.b0 = float32(((1 - c) * 0.5) / a0);
      node.b1 = float32((1 - c) / a0);
      node.b2 = node.b0;
    } else if (t == 1) {
      node.b0 = float32(((c + 1) * 0.5) / a0);
      node.b1 = float32(-(c + 1) / a0);
      node.b2 = node.b0;
    } else if (t == 2) {
      node.b0 = float32(alpha / a0);
      node.b1 = 0;
      node.b2 = float32(-alpha / a0);
    } else {
      node.b0 = float32(1 / a0);
      node.b1 = float32((-2 * c) / a0);
      node.b2 = node.b0;
      node.a1 = node.b1;
    }
    return;
  }

  const double A = kmath::pow(10, node.gainDb / 40);
  if (t == 4) {
    const double a0 = alpha / A + 1;
    node.b0 = float32((alpha * A + 1) / a0);
    node.b1 = float32((-2 * c) / a0);
    node.b2 = float32((1 - alpha * A) / a0);
    node.a1 = node.b1;
    node.a2 = float32((1 - alpha / A) / a0);
    return;
  }

  const double sqrtA = kmath::pow(A, 0.5);
  const double beta = 2 * sqrtA * alpha;
  if (t == 5) {
    const double a0 = (A + 1) + (A - 1) * c + beta;
    node.b0 = float32(A * ((A + 1) - (A - 1) * c + beta) / a0);
    node.b1 = float32(2 * A * ((A - 1) - (A + 1) * c) / a0);
    node.b2 = float32(A * ((A + 1) - (A - 1) * c - beta) / a0);
    node.a1 = float32(-2 * ((A - 1) + (A + 1) * c) / a0);
    node.a2 = float32(((A + 1) + (A - 1) * c - beta) / a0);
  } else {
    // Every other stored type, a NaN included, is the high shelf.
    const double a0 = (A + 1) - (A - 1) * c + beta;
    node.b0 = float32(A * ((A + 1) + (A - 1) * c + beta) / a0);
    node.b1 = float32(-2 * A * ((A - 1) + (A + 1) * c) / a0);
    node.b2 = float32(A * ((A + 1) + (A - 1) * c - beta) / a0);
    node.a1 = float32(2 * ((A - 1) - (A + 1) * c) / a0);
    node.a2 = float32(((A + 1) - (A - 1) * c - beta) / a0);
  }
}

void resetBiquadNode(BiquadNode& node) {
  node.z1 = 0;
  node.z2 = 0;
}
