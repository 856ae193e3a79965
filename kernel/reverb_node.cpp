// Comb/allpass reverberator with float32 buffers; lengths are fixed when the node is built.
#include "reverb_node.h"

#include <cstddef>

#include "math/kmath.h"

namespace {

// Nominal lengths at 44100 Hz, in build order: comb1..comb4, allpass1, allpass2.
constexpr double NOMINAL_LENGTHS[6] = {1557, 1617, 1491, 1422, 225, 556};

double scaledLength(double tuningRate, double nominal) {
  return kmath::max(1, kmath::round((tuningRate * nominal) / 44100));
}

void advance(double& index, const Float32Buffer& buffer) {
  index = index + 1;
  if (index >= static_cast<double>(buffer.length)) index = 0;
}

// One damped comb: read, low-pass the loop, write input plus feedback, advance.
double combTick(Float32Buffer& buffer, double& store, double& index, double input, double damping,
                double feedback) {
  const auto i = static_cast<std::size_t>(index);
  const double o = buffer.samples[i];
  store = kmath::float32(store * damping + (1 - damping) * o);
  buffer.samples[i] = static_cast<float>(input + store * feedback);
  advance(index, buffer);
  return o;
}

}  // namespace

bool initReverbNode(ReverbNode& node, double tuningRate) {
  Float32Buffer* buffers[6] = {&node.comb1, &node.comb2, &node.comb3, &node.comb4, &node.allpass1, &node.allpass2};
  for (int b = 0; b < 6; ++b) {
    const auto length = static_cast<std::size_t>(scaledLength(tuningRate, NOMINAL_LENGTHS[b]));
    if (!allocateFloat32Buffer(*buffers[b], length)) {
      for (Float32Buffer* buffer : buffers) *buffer = Float32Buffer{};
      return false;
    }
  }
  node.allpass1Index = 0;
  node.allpass2Index = 0;
  node.comb1Store = node.comb2Store = node.comb3Store = node.comb4Store = 0;
  node.comb1Index = node.comb2Index = node.comb3Index = node.comb4Index = 0;
  node.damping = 0.05;
  node.feedback = 0.72;
  node.mix = 0.35;
  node.tuningRate = tuningRate;
  return true;
}

void setReverbNodeSize(ReverbNode& node, double size) {
  node.feedback = kmath::float32(0.72 + 0.22 * kmath::clamp(size, 0, 1));
}

void setReverbNodeDamping(ReverbNode& node, double damping) {
  node.damping = kmath::float32(0.05 + 0.45 * kmath::clamp(damping, 0, 1));
}

void setReverbNodeMix(ReverbNode& node, double mix) {
  // Adding +0 turns a negative zero into +0 and leaves every other value as it is.
  node.mix = kmath::clamp(mix, 0, 1) + 0.0;
}

void resetReverbNode(ReverbNode& node) {
  clearFloat32Buffer(node.comb1);
  clearFloat32Buffer(node.comb2);
  clearFloat32Buffer(node.comb3);
  clearFloat32Buffer(node.comb4);
  clearFloat32Buffer(node.allpass1);
  clearFloat32Buffer(node.allpass2);
  node.allpass1Index = node.allpass2Index = 0;
  node.comb1Index = node.comb2Index = node.comb3Index = node.comb4Index = 0;
  node.comb1Store = node.comb2Store = node.comb3Store = node.comb4Store = 0;
}

double allpassTick(Float32Buffer& buffer, double position, double input) {
  const auto i = static_cast<std::size_t>(position);
  const double y = buffer.samples[i];
  buffer.samples[i] = static_cast<float>(REVERB_ALLPASS_FEEDBACK * y + input);
  return y - input;
}

double reverbNodeTick(ReverbNode& node, double x) {
  const double a = REVERB_INPUT_GAIN * x;
  const double o1 = combTick(node.comb1, node.comb1Store, node.comb1Index, a, node.damping, node.feedback);
  const double o2 = combTick(node.comb2, node.comb2Store, node.comb2Index, a, node.damping, node.feedback);
  const double o3 = combTick(node.comb3, node.comb3Store, node.comb3Index, a, node.damping, node.feedback);
  const double o4 = combTick(node.comb4, node.comb4Store, node.comb4Index, a, node.damping, node.feedback);
  const double sum = (((o1 + o2) + o3) + o4) * REVERB_COMB_OUTPUT_GAIN;

  const double p = allpassTick(node.allpass1, node.allpass1Index, sum);
  advance(node.allpass1Index, node.allpass1);
  const double q = allpassTick(node.allpass2, node.allpass2Index, p);
  advance(node.allpass2Index, node.allpass2);
  return q * node.mix + (1 - node.mix) * x;
}
