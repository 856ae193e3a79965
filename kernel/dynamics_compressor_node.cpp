// Peak compressor in dB: soft-knee reduction, float32 attack/release smoothing, capped, makeup.
#include "dynamics_compressor_node.h"

#include "math/kmath.h"

namespace {

// Keeps a compressor's settings in range and derives what the per-sample step reads. The setters
// clamp on the way in and the curve clamps again, so a field written directly still gives a
// bounded curve. Attack and release become smoothing coefficients at the moment they are set, so a
// later change of the node's sample rate takes effect only once both setters run again.
double coefficientRate(double sampleRate) { return kmath::clamp(sampleRate, 8000, 384000); }

}  // namespace

DynamicsCompressorNode initDynamicsCompressorNode(double sampleRate) {
  DynamicsCompressorNode node{};
  node.thresholdDb = -18;
  node.ratio = 4;
  node.kneeDb = 6;
  node.makeupTargetDb = 0;
  node.makeupDb = 0;
  node.maxReductionDb = 60;
  node.reductionDb = 0;
  // Must come before the attack and release setters, which derive their coefficients from it. At
  // 48000 Hz, 0.005 s is 240 samples, so attackCoef is exp(-1/240), about 0.9958.
  node.sampleRate = sampleRate;
  setDynamicsCompressorAttack(node, 0.005);
  setDynamicsCompressorRelease(node, 0.08);
  return node;
}

void setDynamicsCompressorThreshold(DynamicsCompressorNode& node, double db) {
  node.thresholdDb = kmath::clamp(db, DYNAMICS_MIN_THRESHOLD_DB, 0);
}

void setDynamicsCompressorRatio(DynamicsCompressorNode& node, double ratio) {
  node.ratio = kmath::clamp(ratio, 1, DYNAMICS_RATIO_LIMIT);
}

void setDynamicsCompressorKnee(DynamicsCompressorNode& node, double db) {
  node.kneeDb = kmath::clamp(db, 0, DYNAMICS_MAX_KNEE_DB);
}

void setDynamicsCompressorMakeup(DynamicsCompressorNode& node, double db) {
  node.makeupTargetDb = kmath::clamp(db, -24, 36);
  node.makeupDb = node.makeupTargetDb;
}

void setDynamicsCompressorAttack(DynamicsCompressorNode& node, double seconds) {
  node.attackSeconds = kmath::clamp(seconds, 0, 1);
  // An attack of 0 follows a rising reduction at once.
  node.attackCoef = node.attackSeconds == 0
                        ? 0
                        : kmath::float32(kmath::exp(
                              -1 / (node.attackSeconds * coefficientRate(node.sampleRate))));
}

void setDynamicsCompressorRelease(DynamicsCompressorNode& node, double seconds) {
  // The 1 ms floor keeps the divisor above zero, so release needs no case like attack's.
  node.releaseSeconds = kmath::clamp(seconds, 0.001, 10);
  node.releaseCoef =
      kmath::float32(kmath::exp(-1 / (node.releaseSeconds * coefficientRate(node.sampleRate))));
}

void resetDynamicsCompressorNode(DynamicsCompressorNode& node) { node.reductionDb = 0; }

DynamicsCompressorCurve dynamicsCompressorCurve(const DynamicsCompressorNode& node) {
  DynamicsCompressorCurve curve{};
  curve.threshold = kmath::clamp(node.thresholdDb, DYNAMICS_MIN_THRESHOLD_DB, 0);
  const double ratio = kmath::clamp(node.ratio, 1, DYNAMICS_RATIO_LIMIT);
  curve.knee = kmath::clamp(node.kneeDb, 0, DYNAMICS_MAX_KNEE_DB);
  // The share of each dB over the threshold that is taken away: ratio 4 gives 0.75, so 8 dB over
  // becomes 6 dB of reduction. At the limit the slope is exactly 1, which holds the level at the
  // threshold.
  curve.slope = ratio >= DYNAMICS_RATIO_LIMIT ? 1 : 1 - 1 / ratio;
  curve.half = curve.knee * 0.5;
  curve.twoKnees = curve.knee + curve.knee;
  return curve;
}

double dynamicsCompressorNodeTick(DynamicsCompressorNode& node, double sample, double detector) {
  return dynamicsCompressorCurveTick(node, dynamicsCompressorCurve(node), sample, detector);
}
