// Linux repeating timer: the host's run loop when its context offers one, else GLib, which
// GTK hosts iterate on their main thread.
#include <cmath>
#include <cstdint>

#include "platform/linux_timers.h"
#include "platform/repeating_timer.h"

namespace tarnu::platform {

struct RepeatingTimer {
  linux_timers::RunLoopTimer* runLoop = nullptr;
  linux_timers::GlibTimer* glib = nullptr;
};

namespace {

// Whole milliseconds, 1 to 2^32 - 1; a bad interval falls back to 1/30 s.
std::uint32_t intervalMilliseconds(double seconds) {
  if (!(seconds > 0) || !std::isfinite(seconds)) seconds = 1.0 / 30.0;
  const double ms = std::round(seconds * 1000.0);
  if (ms < 1.0) return 1;
  if (ms > 4294967295.0) return 4294967295u;
  return static_cast<std::uint32_t>(ms);
}

}  // namespace

RepeatingTimer* startRepeatingTimer(Steinberg::FUnknown* hostContext, TimerCallback callback,
                                    void* user, double intervalSeconds) {
  if (!callback) return nullptr;
  const std::uint32_t ms = intervalMilliseconds(intervalSeconds);
  auto* timer = new RepeatingTimer;
  timer->runLoop = linux_timers::startRunLoopTimer(hostContext, callback, user, ms);
  if (!timer->runLoop) timer->glib = linux_timers::startGlibTimer(callback, user, ms);
  if (!timer->runLoop && !timer->glib) {
    delete timer;
    return nullptr;
  }
  return timer;
}

void stopRepeatingTimer(RepeatingTimer* timer) {
  if (!timer) return;
  if (timer->runLoop) linux_timers::stopRunLoopTimer(timer->runLoop);
  if (timer->glib) linux_timers::stopGlibTimer(timer->glib);
  delete timer;
}

}  // namespace tarnu::platform
