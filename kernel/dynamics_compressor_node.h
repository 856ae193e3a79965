// Feed-forward peak compressor in dB: soft knee, smoothed reduction capped at 60 dB, makeup gain.
#pragma once

#include "hot_inline.h"
#include "math/kmath.h"
#include "math/log_inline.h"
#include "math/pow_exp2.h"

constexpr double DYNAMICS_RATIO_LIMIT = 1000;
constexpr double DYNAMICS_MIN_THRESHOLD_DB = -80;
constexpr double DYNAMICS_MAX_KNEE_DB = 72;

struct DynamicsCompressorNode {
  double attackCoef;
  double attackSeconds;
  double kneeDb;
  double makeupTargetDb;
  double makeupDb;
  double maxReductionDb;
  double ratio;
  double reductionDb;
  double releaseCoef;
  double releaseSeconds;
  double sampleRate;
  double thresholdDb;
};

// Threshold -18 dB, ratio 4, knee 6 dB, attack 5 ms, release 80 ms, no makeup.
DynamicsCompressorNode initDynamicsCompressorNode(double sampleRate);
void setDynamicsCompressorThreshold(DynamicsCompressorNode& node, double db);
void setDynamicsCompressorRatio(DynamicsCompressorNode& node, double ratio);
void setDynamicsCompressorKnee(DynamicsCompressorNode& node, double db);
void setDynamicsCompressorMakeup(DynamicsCompressorNode& node, double db);
void setDynamicsCompressorAttack(DynamicsCompressorNode& node, double seconds);
void setDynamicsCompressorRelease(DynamicsCompressorNode& node, double seconds);
void resetDynamicsCompressorNode(DynamicsCompressorNode& node);
// Compresses `sample` by the level of `detector` (the echo feeds both channels one linked
// detector).
double dynamicsCompressorNodeTick(DynamicsCompressorNode& node, double sample, double detector);

// The tick's clamped settings and the values derived from them; the settings hold still over a
// block, so the echo derives them once per block.
struct DynamicsCompressorCurve {
  double threshold;
  double slope;
  double knee;
  double half;
  double twoKnees;
};

DynamicsCompressorCurve dynamicsCompressorCurve(const DynamicsCompressorNode& node);

constexpr double DYNAMICS_DB_PER_NEPER = 8.685889638065037;  // 20 / ln 10, as stored

// The detector's level in dB; it depends on the detector alone.
TARNU_HOT_INLINE double dynamicsCompressorLevelDb(double detector) {
  const double level = kmath::fabs(detector);
  return level > 1e-12 ? kmath::detail::logInline(level) * DYNAMICS_DB_PER_NEPER : -240;
}

// The reduction the curve wants at `levelDb`: none below the knee, the slope's above it, a
// parabola across it.
TARNU_HOT_INLINE double dynamicsCompressorWanted(const DynamicsCompressorCurve& curve,
                                                 double levelDb) {
  const double over = levelDb - curve.threshold;
  if (curve.knee == 0) return over > 0 ? curve.slope * over : 0;
  if (over <= -curve.half) return 0;
  if (over >= curve.half) return curve.slope * over;
  return ((curve.half + over) * (curve.slope * (curve.half + over))) / curve.twoKnees;
}

// Moves the smoothed reduction on by one sample at `levelDb` and returns the gain's exponent of
// ten, (makeup - applied reduction) / 20.
TARNU_HOT_INLINE double dynamicsCompressorStep(DynamicsCompressorNode& node,
                                               const DynamicsCompressorCurve& curve,
                                               double levelDb) {
  const double wanted = dynamicsCompressorWanted(curve, levelDb);
  const double c = wanted > node.reductionDb ? node.attackCoef : node.releaseCoef;
  node.reductionDb = kmath::float32(c * node.reductionDb + wanted * (1 - c));
  const double applied = kmath::min(node.reductionDb, node.maxReductionDb);
  return (node.makeupDb - applied) / 20;
}

// dynamicsCompressorNodeTick with the settings derived beforehand. Level, step and gain are
// apart so that a block can take the levels and the gains, which need no state, in loops of
// their own.
TARNU_HOT_INLINE double dynamicsCompressorCurveTick(DynamicsCompressorNode& node,
                                                    const DynamicsCompressorCurve& curve,
                                                    double sample, double detector) {
  const double exponent = dynamicsCompressorStep(node, curve, dynamicsCompressorLevelDb(detector));
  return kmath::pow10(exponent) * sample;
}
