// Four-times oversampled soft saturator: linear interpolation up, shaper, 31-tap FIR down.
#include "drive_node.h"

#include "math/kmath.h"

DriveNode initDriveNode(double sampleRate) {
  DriveNode node{};
  node.amount = 0.4;
  node.sampleRate = sampleRate;
  return node;
}

void setDriveAmount(DriveNode& node, double amount) { node.amount = kmath::clamp(amount, 0, 1); }

void resetDriveNode(DriveNode& node) {
  node.previousInput = 0;
  node.primed = false;
  for (float& sample : node.history) sample = 0.0f;
  for (float& sample : node.mirror) sample = 0.0f;
  node.writeIndex = 0;
}

namespace drive_detail {

double firInOrder(const DriveNode& node) {
  const float* h = newest(node);
  double y = 0;
  for (int i = 0; i < WAVESHAPER_FIR_TAPS; ++i) y = y + static_cast<double>(h[-i]) * static_cast<double>(DRIVE_FIR[i]);
  return y;
}

}  // namespace drive_detail
