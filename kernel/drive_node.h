// Soft saturator run four times oversampled (linear interpolation up, 31-tap FIR down).
#pragma once

#include "hot_inline.h"
#include "math/kmath.h"
#include "waveshaper.h"

constexpr int DRIVE_OVERSAMPLE_FACTOR = 4;
constexpr int DRIVE_HISTORY_LENGTH = 32;  // a power of two: the read wraps by masking
// The drive node decimates with the waveshaper's table.
constexpr const float* DRIVE_FIR = WAVESHAPER_FIR;

// The 32-sample history lives inside the record, so building one takes no memory of its own.
struct DriveNode {
  double amount;
  float history[DRIVE_HISTORY_LENGTH];
  int writeIndex;
  bool primed;
  double previousInput;
  double sampleRate;
};

// Amount 0.4, empty history, not primed.
DriveNode initDriveNode(double sampleRate);
void setDriveAmount(DriveNode& node, double amount);
void resetDriveNode(DriveNode& node);

namespace drive_detail {

TARNU_HOT_INLINE double tap(const DriveNode& node, int newest, int i) {
  // The ring length is a power of two, so the wrap is a mask.
  const int slot = (newest - i + 2 * DRIVE_HISTORY_LENGTH) & (DRIVE_HISTORY_LENGTH - 1);
  return static_cast<double>(node.history[slot]) * static_cast<double>(DRIVE_FIR[i]);
}

// The decimation sum in tap order, newest sample first.
TARNU_HOT_INLINE double firInOrder(const DriveNode& node, int newest) {
  double y = 0;
#pragma GCC unroll 32
  for (int i = 0; i < WAVESHAPER_FIR_TAPS; ++i) y = y + tap(node, newest, i);
  return y;
}

}  // namespace drive_detail

TARNU_HOT_INLINE double driveNodeTick(DriveNode& node, double x) {
  // The first sample interpolates from itself rather than ramping up from silence.
  if (!node.primed) {
    node.previousInput = x;
    node.primed = true;
  }
  const double k = kmath::clamp(node.amount, 0, 1) * 100;
#pragma GCC unroll 4
  for (int l = 1; l <= DRIVE_OVERSAMPLE_FACTOR; ++l) {
    const double fraction = static_cast<double>(l) / DRIVE_OVERSAMPLE_FACTOR;
    const double m = (x - node.previousInput) * fraction + node.previousInput;
    node.history[node.writeIndex] = static_cast<float>((m * (k + 1)) / (kmath::fabs(m) * k + 1));
    node.writeIndex = node.writeIndex + 1;
    if (node.writeIndex == DRIVE_HISTORY_LENGTH) node.writeIndex = 0;
  }
  node.previousInput = x;

  // The sum starts at +0 and never becomes -0, so adding a zero tap's product changes it only
  // when that product is NaN (an infinite or NaN sample). The sum leaves those taps out unless
  // one of their samples is not finite; then it runs over every tap in order.
  const int newest = node.writeIndex - 1;
  double zeroTaps = 0;
  double y = 0;
#pragma GCC unroll 32
  for (int i = 0; i < WAVESHAPER_FIR_TAPS; ++i) {
    if (DRIVE_FIR[i] == 0.0f) {
      zeroTaps = zeroTaps + drive_detail::tap(node, newest, i);
    } else {
      y = y + drive_detail::tap(node, newest, i);
    }
  }
  return zeroTaps == 0 ? y : drive_detail::firInOrder(node, newest);
}
