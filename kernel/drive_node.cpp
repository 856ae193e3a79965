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
  node.writeIndex = 0;
}

double driveNodeTick(DriveNode& node, double x) {
  // The first sample interpolates from itself rather than ramping up from silence.
  if (!node.primed) {
    node.previousInput = x;
    node.primed = true;
  }
  const double k = kmath::clamp(node.amount, 0, 1) * 100;
  for (int l = 1; l <= DRIVE_OVERSAMPLE_FACTOR; ++l) {
    const double fraction = static_cast<double>(l) / DRIVE_OVERSAMPLE_FACTOR;
    const double m = (x - node.previousInput) * fraction + node.previousInput;
    node.history[node.writeIndex] = static_cast<float>((m * (k + 1)) / (kmath::fabs(m) * k + 1));
    node.writeIndex = node.writeIndex + 1;
    if (node.writeIndex == DRIVE_HISTORY_LENGTH) node.writeIndex = 0;
  }
  node.previousInput = x;

  double y = 0;
  for (int i = 0; i < WAVESHAPER_FIR_TAPS; ++i) {
    // The ring length is a power of two, so the wrap is a mask.
    const int slot = (node.writeIndex - 1 - i + 2 * DRIVE_HISTORY_LENGTH) & (DRIVE_HISTORY_LENGTH - 1);
    const double product = static_cast<double>(node.history[slot]) * static_cast<double>(DRIVE_FIR[i]);
    y = y + product;
  }
  return y;
}
