// Soft saturator run four times oversampled (linear interpolation up, 31-tap FIR down).
#pragma once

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
double driveNodeTick(DriveNode& node, double x);
