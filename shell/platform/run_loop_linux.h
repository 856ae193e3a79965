// What the run-loop timer and the run-loop readable watch share: the host's
// Steinberg::Linux::IRunLoop from its context, and a handler the run loop calls. Hosts may keep
// references of their own, so a handler lives on its reference count; once stopped it never
// calls back, even if a host fires it late.
#pragma once

#include <atomic>

#include "pluginterfaces/gui/iplugview.h"

namespace tarnu::platform::linux_run_loop {

using Callback = void (*)(void* user);

// The run loop the host context offers (one reference for the caller), or null.
inline Steinberg::Linux::IRunLoop* hostRunLoop(Steinberg::FUnknown* hostContext) {
  if (!hostContext) return nullptr;
  void* obj = nullptr;
  if (hostContext->queryInterface(Steinberg::Linux::IRunLoop::iid, &obj) != Steinberg::kResultOk)
    return nullptr;
  return static_cast<Steinberg::Linux::IRunLoop*>(obj);
}

// The common body of a handler of `Interface` (ITimerHandler, IEventHandler); the final class
// turns the interface's one call into fire().
template <class Interface>
class Handler : public Interface {
 public:
  Handler(Callback fn, void* context) : callback(fn), user(context) {}
  virtual ~Handler() = default;

  void stop() { stopped = true; }

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queried,
                                               void** obj) SMTG_OVERRIDE {
    if (!obj) return Steinberg::kInvalidArgument;
    if (Steinberg::FUnknownPrivate::iidEqual(queried, Steinberg::FUnknown::iid) ||
        Steinberg::FUnknownPrivate::iidEqual(queried, Interface::iid)) {
      addRef();
      *obj = static_cast<Interface*>(this);
      return Steinberg::kResultOk;
    }
    *obj = nullptr;
    return Steinberg::kNoInterface;
  }
  Steinberg::uint32 PLUGIN_API addRef() SMTG_OVERRIDE { return ++refs; }
  Steinberg::uint32 PLUGIN_API release() SMTG_OVERRIDE {
    const Steinberg::uint32 left = --refs;
    if (left == 0) delete this;
    return left;
  }

 protected:
  void fire() {
    if (stopped) return;
    // The callback may stop the handler and drop the last reference of ours.
    addRef();
    // Nothing may unwind into the host's run loop.
    try {
      callback(user);
    } catch (...) {
    }
    release();
  }

 private:
  Callback callback;
  void* user;
  bool stopped = false;
  std::atomic<Steinberg::uint32> refs{1};
};

}  // namespace tarnu::platform::linux_run_loop
