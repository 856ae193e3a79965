// A host context offering Steinberg::Linux::IRunLoop, whose timers fire only when a test says.
#pragma once

#include <vector>

#include "host/host_application.h"
#include "pluginterfaces/gui/iplugview.h"

namespace platform_test {

using namespace Steinberg;

class FakeRunLoop : public Linux::IRunLoop {
 public:
  struct Timer {
    Linux::ITimerHandler* handler;
    Linux::TimerInterval ms;
  };
  std::vector<Timer> timers;
  std::vector<Linux::ITimerHandler*> unregistered;
  bool refuse = false;

  // Fires every registered timer once, as the host's loop would.
  void fireAll() {
    const std::vector<Timer> now = timers;
    for (const Timer& t : now) t.handler->onTimer();
  }

  tresult PLUGIN_API registerEventHandler(Linux::IEventHandler*,
                                          Linux::FileDescriptor) SMTG_OVERRIDE {
    return kNotImplemented;
  }
  tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler*) SMTG_OVERRIDE {
    return kNotImplemented;
  }
  tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler,
                                   Linux::TimerInterval ms) SMTG_OVERRIDE {
    if (refuse) return kResultFalse;
    handler->addRef();
    timers.push_back({handler, ms});
    return kResultOk;
  }
  tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) SMTG_OVERRIDE {
    for (auto it = timers.begin(); it != timers.end(); ++it) {
      if (it->handler == handler) {
        timers.erase(it);
        unregistered.push_back(handler);
        handler->release();
        return kResultOk;
      }
    }
    return kResultFalse;
  }
  tresult PLUGIN_API queryInterface(const TUID, void** obj) SMTG_OVERRIDE {
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() SMTG_OVERRIDE { return 2; }
  uint32 PLUGIN_API release() SMTG_OVERRIDE { return 1; }
};

// The host library's context, also answering IRunLoop.
class RunLoopHost : public tarnu::host::HostApplication {
 public:
  FakeRunLoop runLoop;
  tresult PLUGIN_API queryInterface(const TUID queried, void** obj) SMTG_OVERRIDE {
    if (FUnknownPrivate::iidEqual(queried, Linux::IRunLoop::iid)) {
      *obj = static_cast<Linux::IRunLoop*>(&runLoop);
      return kResultOk;
    }
    return tarnu::host::HostApplication::queryInterface(queried, obj);
  }
};

}  // namespace platform_test
