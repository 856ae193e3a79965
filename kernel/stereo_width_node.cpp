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
