// Exact host-rate fractions keep the converter's positions free of drift however long the host
// runs.
#include "processor/host_rate.h"

#include <cmath>

namespace tarnu {

bool hostRateFraction(double rate, RateFraction* out) {
  if (!std::isfinite(rate) || !(rate >= kMinHostSampleRate) || !(rate <= kMaxHostSampleRate))
    return false;
  const uint64_t micro = static_cast<uint64_t>(std::llround(rate * 1000000.0));
  uint64_t a = micro;
  uint64_t b = 1000000;
  while (b != 0) {
    const uint64_t t = a % b;
    a = b;
    b = t;
  }
  out->num = micro / a;
  out->den = 1000000 / a;
  return true;
}

int converterLatencyFrames(bool conversionActive, double hostSampleRate) {
  if (!conversionActive || hostSampleRate == kKernelSampleRate) return 0;
  // 0.999999 rather than 1 so that an exact whole number is not raised by one.
  return static_cast<int>(hostSampleRate * 20.0 / kKernelSampleRate + 16.0 + 0.999999);
}

}  // namespace tarnu
