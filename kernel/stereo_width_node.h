// 2 x 2 mixer that narrows (width < 1) or widens (width > 1) a stereo pair.
#pragma once

#include "hot_inline.h"
#include "math/kmath.h"
#include "stereo_pair.h"

struct StereoWidthNode {
  double cross;
  double same;
  double sampleRate;
  double width;
};

// Width 1: a pass-through.
StereoWidthNode initStereoWidthNode(double sampleRate);
// Inline: the echo sets the smoothed width every frame.
TARNU_HOT_INLINE void setStereoWidth(StereoWidthNode& node, double width) {
  node.width = kmath::clamp(width, 0, 1.5);
  node.same = (node.width + 1) * 0.5;
  node.cross = (1 - node.width) * 0.5;
}
TARNU_HOT_INLINE StereoPair stereoWidthTick(const StereoWidthNode& node, double left,
                                            double right) {
  return StereoPair{left * node.same + right * node.cross, left * node.cross + right * node.same};
}
