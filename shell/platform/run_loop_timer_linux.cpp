// A repeating timer on the host's Steinberg::Linux::IRunLoop, reached through the host context.
#include "platform/linux_timers.h"
#include "platform/run_loop_linux.h"

namespace tarnu::platform::linux_timers {

using namespace Steinberg;

namespace {

class TimerHandler final : public linux_run_loop::Handler<Linux::ITimerHandler> {
 public:
  using Handler::Handler;
  void PLUGIN_API onTimer() SMTG_OVERRIDE { fire(); }
};

}  // namespace

// Keeping a run loop reference here ensures the loop is still there for unregisterTimer when the
// timer stops.
struct RunLoopTimer {
  Linux::IRunLoop* runLoop = nullptr;
  TimerHandler* handler = nullptr;
};

RunLoopTimer* startRunLoopTimer(FUnknown* hostContext, TimerCallback callback, void* user,
                                std::uint32_t milliseconds) {
  Linux::IRunLoop* runLoop = linux_run_loop::hostRunLoop(hostContext);
  // Null makes startRepeatingTimer fall back to the GLib timer, as does a refused registration
  // below.
  if (!runLoop) return nullptr;
  auto* handler = new TimerHandler(callback, user);
  if (runLoop->registerTimer(handler, milliseconds) != kResultOk) {
    handler->release();
    runLoop->release();
    return nullptr;
  }
  return new RunLoopTimer{runLoop, handler};
}

void stopRunLoopTimer(RunLoopTimer* timer) {
  if (!timer) return;
  timer->handler->stop();
  timer->runLoop->unregisterTimer(timer->handler);
  // Gives back the reference from new. Inside the callback, fire() holds another, so the count
  // goes from 2 to 1 if the host keeps none, and the handler is deleted only when fire() ends.
  timer->handler->release();
  timer->runLoop->release();
  delete timer;
}

}  // namespace tarnu::platform::linux_timers
