// The frame a host puts a plug-in's view in: resize requests answered as hosts answer them (the
// view's onSize with the size asked for), and a Linux run loop for the view's sockets and timers
// that the owner turns, as a host's UI thread would.
#pragma once

#include <functional>
#include <vector>

#include "host_object.h"
#include "pluginterfaces/gui/iplugview.h"

namespace tarnu::host {

class PlugFrame : public Steinberg::IPlugFrame, public Steinberg::Linux::IRunLoop {
 public:
  // Without a run loop the frame answers only for IPlugFrame, as some hosts do.
  explicit PlugFrame(bool offersRunLoop = true);
  virtual ~PlugFrame() = default;

  // Runs the loop for `milliseconds`: handlers of readable (or hung-up) descriptors and timers
  // that are due are called on this thread.
  void runFor(int milliseconds);
  // Runs it until `done` says so or the time is up; false on time-out.
  bool runUntil(const std::function<bool()>& done, int milliseconds);

  std::size_t eventHandlerCount() const { return handlers.size(); }
  std::size_t timerCount() const { return timers.size(); }
  // Sizes the view asked for, in order.
  const std::vector<Steinberg::ViewRect>& resizeRequests() const { return resizes; }

  Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view,
                                           Steinberg::ViewRect* newSize) SMTG_OVERRIDE;

  Steinberg::tresult PLUGIN_API registerEventHandler(
      Steinberg::Linux::IEventHandler* handler, Steinberg::Linux::FileDescriptor fd) SMTG_OVERRIDE;
  Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler)
      SMTG_OVERRIDE;
  Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                              Steinberg::Linux::TimerInterval milliseconds)
      SMTG_OVERRIDE;
  Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler)
      SMTG_OVERRIDE;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queried,
                                               void** obj) SMTG_OVERRIDE;
  Steinberg::uint32 PLUGIN_API addRef() SMTG_OVERRIDE { return refs.add(); }
  Steinberg::uint32 PLUGIN_API release() SMTG_OVERRIDE { return refs.drop(); }

 private:
  struct Watch {
    Steinberg::Linux::IEventHandler* handler;
    int fd;
  };
  struct Timer {
    Steinberg::Linux::ITimerHandler* handler;
    long long intervalMs;
    long long dueMs;
  };

  bool runLoop;
  std::vector<Watch> handlers;
  std::vector<Timer> timers;
  std::vector<Steinberg::ViewRect> resizes;
  HostOwnedCount refs;
};

}  // namespace tarnu::host
