// Small mono reverberator: four damped combs in parallel, two allpasses in series, wet/dry mix.
#pragma once

#include "float32_buffer.h"
#include "hot_inline.h"
#include "math/kmath.h"

constexpr double REVERB_INPUT_GAIN = 0.2;
constexpr double REVERB_COMB_OUTPUT_GAIN = 0.25;
constexpr double REVERB_ALLPASS_FEEDBACK = 0.5;

struct ReverbNode {
  Float32Buffer allpass1;
  int allpass1Index;
  Float32Buffer allpass2;
  int allpass2Index;
  Float32Buffer comb1;
  double comb1Store;
  int comb1Index;
  Float32Buffer comb2;
  double comb2Store;
  int comb2Index;
  Float32Buffer comb3;
  double comb3Store;
  int comb3Index;
  Float32Buffer comb4;
  double comb4Store;
  int comb4Index;
  double damping;
  double feedback;
  double mix;
  double tuningRate;
};

// Builds the node with lengths scaled to `tuningRate`; false when memory runs out.
bool initReverbNode(ReverbNode& node, double tuningRate);
void setReverbNodeSize(ReverbNode& node, double size);
void setReverbNodeDamping(ReverbNode& node, double damping);
void setReverbNodeMix(ReverbNode& node, double mix);
void resetReverbNode(ReverbNode& node);
// One allpass step at `position`; the caller advances the position.
TARNU_HOT_INLINE double allpassTick(Float32Buffer& buffer, int position, double input) {
  float* samples = buffer.samples.get();
  const double y = samples[position];
  samples[position] = static_cast<float>(REVERB_ALLPASS_FEEDBACK * y + input);
  return y - input;
}

namespace reverb_detail {

TARNU_HOT_INLINE void advance(int& index, const Float32Buffer& buffer) {
  index = index + 1;
  if (static_cast<std::size_t>(index) >= buffer.length) index = 0;
}

// One damped comb: read, low-pass the loop, write input plus feedback, advance.
TARNU_HOT_INLINE double combTick(Float32Buffer& buffer, double& store, int& index, double input, double damping,
                                 double feedback) {
  float* samples = buffer.samples.get();
  const double o = samples[index];
  store = kmath::float32(store * damping + (1 - damping) * o);
  samples[index] = static_cast<float>(input + store * feedback);
  advance(index, buffer);
  return o;
}

}  // namespace reverb_detail

TARNU_HOT_INLINE double reverbNodeTick(ReverbNode& node, double x) {
  using reverb_detail::combTick;
  const double a = REVERB_INPUT_GAIN * x;
  const double o1 = combTick(node.comb1, node.comb1Store, node.comb1Index, a, node.damping, node.feedback);
  const double o2 = combTick(node.comb2, node.comb2Store, node.comb2Index, a, node.damping, node.feedback);
  const double o3 = combTick(node.comb3, node.comb3Store, node.comb3Index, a, node.damping, node.feedback);
  const double o4 = combTick(node.comb4, node.comb4Store, node.comb4Index, a, node.damping, node.feedback);
  const double sum = (((o1 + o2) + o3) + o4) * REVERB_COMB_OUTPUT_GAIN;

  const double p = allpassTick(node.allpass1, node.allpass1Index, sum);
  reverb_detail::advance(node.allpass1Index, node.allpass1);
  const double q = allpassTick(node.allpass2, node.allpass2Index, p);
  reverb_detail::advance(node.allpass2Index, node.allpass2);
  return q * node.mix + (1 - node.mix) * x;
}
