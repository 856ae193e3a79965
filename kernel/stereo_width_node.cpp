// Width mixer: own-channel and opposite-channel weights derived from one width value.
#include "stereo_width_node.h"

#include "math/kmath.h"

StereoWidthNode initStereoWidthNode(double sampleRate) {
  StereoWidthNode node{};
  node.width = 1;
  node.same = 1;
  node.cross = 0;
  node.sampleRate = sampleRate;
  return node;
}

void setStereoWidth(StereoWidthNode& node, double width) {
  node.width = kmath::clamp(width, 0, 1.5);
  node.same = (node.width + 1) * 0.5;
  node.cross = (1 - node.width) * 0.5;
}
