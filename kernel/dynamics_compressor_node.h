// Feed-forward peak compressor in dB: soft knee, smoothed reduction capped at 60 dB, makeup gain.
#pragma once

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
// Compresses `sample` by the level of `detector` (the echo feeds both channels one linked detector).
double dynamicsCompressorNodeTick(DynamicsCompressorNode& node, double sample, double detector);
