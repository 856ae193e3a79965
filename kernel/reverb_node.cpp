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

}  // namespace

bool initReverbNode(ReverbNode& node, double tuningRate) {
  Float32Buffer* buffers[6] = {&node.comb1, &node.comb2,    &node.comb3,
                               &node.comb4, &node.allpass1, &node.allpass2};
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
