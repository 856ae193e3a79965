// The plug frame's run loop on poll(2): descriptors watched for input, timers by the monotonic
// clock. Handlers may unregister themselves or others from inside their callbacks.
#include "plug_frame.h"

#include <poll.h>

#include <algorithm>
#include <chrono>

namespace tarnu::host {

using namespace Steinberg;

namespace {

long long nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

PlugFrame::PlugFrame(bool offersRunLoop) : runLoop(offersRunLoop) {}

tresult PLUGIN_API PlugFrame::resizeView(IPlugView* view, ViewRect* newSize) {
  if (!view || !newSize) return kInvalidArgument;
  resizes.push_back(*newSize);
  return view->onSize(newSize);
}

tresult PLUGIN_API PlugFrame::registerEventHandler(Linux::IEventHandler* handler,
                                                   Linux::FileDescriptor fd) {
  if (!handler || fd < 0) return kInvalidArgument;
  handlers.push_back({handler, fd});
  return kResultOk;
}

tresult PLUGIN_API PlugFrame::unregisterEventHandler(Linux::IEventHandler* handler) {
  const auto before = handlers.size();
  handlers.erase(std::remove_if(handlers.begin(), handlers.end(),
                                [handler](const Watch& w) { return w.handler == handler; }),
                 handlers.end());
  return handlers.size() < before ? kResultOk : kResultFalse;
}

tresult PLUGIN_API PlugFrame::registerTimer(Linux::ITimerHandler* handler,
                                            Linux::TimerInterval milliseconds) {
  if (!handler || milliseconds == 0) return kInvalidArgument;
  const long long interval = static_cast<long long>(milliseconds);
  timers.push_back({handler, interval, nowMs() + interval});
  return kResultOk;
}

tresult PLUGIN_API PlugFrame::unregisterTimer(Linux::ITimerHandler* handler) {
  const auto before = timers.size();
  timers.erase(std::remove_if(timers.begin(), timers.end(),
                              [handler](const Timer& t) { return t.handler == handler; }),
               timers.end());
  return timers.size() < before ? kResultOk : kResultFalse;
}

void PlugFrame::runFor(int milliseconds) {
  const long long end = nowMs() + milliseconds;
  for (;;) {
    const long long now = nowMs();
    long long wait = end - now;
    for (const Timer& t : timers) wait = std::min(wait, t.dueMs - now);
    std::vector<pollfd> fds;
    for (const Watch& w : handlers) fds.push_back({w.fd, POLLIN, 0});
    const int ready = poll(fds.data(), fds.size(), static_cast<int>(std::max(0LL, wait)));
    if (ready > 0) {
      for (const pollfd& p : fds) {
        if (!p.revents) continue;
        // Still registered? A handler called before may have removed this one.
        for (const Watch& w : handlers) {
          if (w.fd == p.fd) {
            w.handler->onFDIsSet(p.fd);
            break;
          }
        }
      }
    }
    const long long later = nowMs();
    std::vector<Linux::ITimerHandler*> due;
    for (Timer& t : timers) {
      if (t.dueMs <= later) {
        due.push_back(t.handler);
        t.dueMs = later + t.intervalMs;
      }
    }
    for (Linux::ITimerHandler* h : due) {
      const bool registered =
          std::any_of(timers.begin(), timers.end(), [h](const Timer& t) { return t.handler == h; });
      if (registered) h->onTimer();
    }
    if (nowMs() >= end) return;
  }
}

bool PlugFrame::runUntil(const std::function<bool()>& done, int milliseconds) {
  const long long end = nowMs() + milliseconds;
  while (!done()) {
    if (nowMs() >= end) return false;
    runFor(5);
  }
  return true;
}

tresult PLUGIN_API PlugFrame::queryInterface(const TUID queried, void** obj) {
  using FUnknownPrivate::iidEqual;
  if (!obj) return kInvalidArgument;
  if (iidEqual(queried, FUnknown::iid) || iidEqual(queried, IPlugFrame::iid)) {
    addRef();
    *obj = static_cast<IPlugFrame*>(this);
    return kResultOk;
  }
  if (runLoop && iidEqual(queried, Linux::IRunLoop::iid)) {
    addRef();
    *obj = static_cast<Linux::IRunLoop*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

}  // namespace tarnu::host
