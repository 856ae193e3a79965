// The cadence clock over the platform's repeating timer.
#include "editor/cadence_clock.h"

#include "platform/repeating_timer.h"

namespace tarnu {

// Starts and stops a repeating timer whose handle passes through C callers as a void pointer. The
// exported start is the same call without a host context.
void* startCadenceClockFor(Steinberg::FUnknown* hostContext, TarnuCadenceCallback callback,
                           void* user, double intervalSeconds) {
  if (!callback) return nullptr;
  // The negated test also catches NaN, which x <= 0 would let through.
  if (!(intervalSeconds > 0)) intervalSeconds = 1.0 / 30.0;
  return platform::startRepeatingTimer(hostContext, callback, user, intervalSeconds);
}

}  // namespace tarnu

extern "C" {

void* tarnuStartCadenceClock(TarnuCadenceCallback callback, void* user,
                             double intervalSeconds) try {
  return tarnu::startCadenceClockFor(nullptr, callback, user, intervalSeconds);
} catch (...) {
  // No exception may cross the C boundary, so a failed start looks like a null callback: null.
  return nullptr;
}

void tarnuStopCadenceClock(void* clock) {
  tarnu::platform::stopRepeatingTimer(static_cast<tarnu::platform::RepeatingTimer*>(clock));
}
}
