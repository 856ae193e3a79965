// The host sample rate as an exact fraction, and the latency the converter adds at that rate.
#pragma once

#include <cstdint>

namespace tarnu {

constexpr double kKernelSampleRate = 48000.0;
constexpr double kMaxHostSampleRate = 4000000.0;
constexpr double kMinHostSampleRate = 0.000001;
constexpr int kMaxHostBlockFrames = 16384;

struct RateFraction {
  uint64_t num;
  uint64_t den;
};

// False for a rate outside 0.000001 .. 4000000 Hz (NaN and infinities included); otherwise the rate
// in micro-hertz, rounded half away from zero, reduced to lowest terms.
bool hostRateFraction(double rate, RateFraction* out);

// Host frames of delay through the converter: 16 host frames plus 20 kernel frames, rounded up;
// 0 when no conversion runs.
int converterLatencyFrames(bool conversionActive, double hostSampleRate);

}  // namespace tarnu
