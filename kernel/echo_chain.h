// The echo chain's own per-frame formulas, shared by the frame-by-frame path and the stages,
// and the view of one piece of a block that both walk.
#pragma once

#include "echo_processor.h"
#include "hot_inline.h"
#include "math/kmath.h"

// Planar input and output of one piece: `frames` frames from its first.
struct EchoBlock {
  const float* inL;
  const float* inR;
  float* outL;
  float* outR;
  int frames;
};

// One step of a one-pole smoother towards its target, rounded to float32.
TARNU_HOT_INLINE double echoSmoothingStep(double target, double smoothed, double coef) {
  return kmath::float32(target + (smoothed - target) * coef);
}

// A NaN or infinite input sample would poison every filter, ring and envelope until the next
// reset; it is read as silence instead.
TARNU_HOT_INLINE double echoInputSample(float x) {
  const double d = x;
  return d - d == 0 ? d : 0;
}

// The wet gain at the follower's `level`: full at silence, down to duckFloor of it at full ducking.
TARNU_HOT_INLINE double echoWetGain(double duckFloor, double level, double wetSmoothed) {
  const double r = level / DUCK_SIDECHAIN_FULL;
  const double g = r < 0 ? 1 : 1 - kmath::min(r, 1);
  return (duckFloor + g * (1 - duckFloor)) * wetSmoothed;
}
