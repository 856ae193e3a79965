// The host's IComponentHandler: records every call a controller makes, and keeps performEdit
// values for the processor's next block, where they are added after the points the host queued
// itself, as Ardour's edit queue is read at the start of each cycle.
// It can also stand inside a host call that holds the plug-in's process lock, as Ardour 7.3 to
// 8.6 hold it around a preset's program change, and counts the restarts that would then hang.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "host_object.h"
#include "parameter_changes.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace tarnu::host {

struct HandlerCall {
  enum Kind { kBeginEdit, kPerformEdit, kEndEdit, kRestartComponent };
  Kind kind;
  Steinberg::Vst::ParamID id;        // 0 for restartComponent
  Steinberg::Vst::ParamValue value;  // performEdit only
  Steinberg::int32 flags;            // restartComponent only
};

class ComponentHandler : public Steinberg::Vst::IComponentHandler {
 public:
  // Restart flags that Ardour serves by taking the plug-in's process lock.
  static constexpr Steinberg::int32 kLockingRestarts = Steinberg::Vst::kParamValuesChanged |
                                                       Steinberg::Vst::kLatencyChanged |
                                                       Steinberg::Vst::kReloadComponent;

  ComponentHandler() = default;
  virtual ~ComponentHandler() = default;

  // Adds the kept performEdit values to `changes` at sample offset 0, then forgets them.
  // Allocates nothing.
  void deliverEdits(ParameterChanges& changes);
  void dropEdits() { pending.clear(); }
  // Told of each performEdit and restartComponent after it is recorded; empty to stop.
  void onPerformEdit(std::function<void(Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue)> fn) {
    performed = std::move(fn);
  }
  void onRestart(std::function<void(Steinberg::int32)> fn) { restarted = std::move(fn); }

  // While held, calls arrive inside a host call that holds the plug-in's process lock.
  void holdProcessLock(bool held) { lockHeld = held; }
  bool processLockHeld() const { return lockHeld; }
  // Restarts asked for while the lock was held with a flag of kLockingRestarts: each one
  // waits forever on that non-recursive lock in those hosts.
  Steinberg::int32 restartsUnderProcessLock() const { return lockedRestarts; }

  const std::vector<HandlerCall>& calls() const { return recorded; }
  void clearCalls() { recorded.clear(); }
  // performEdit values that found no room in the next block.
  Steinberg::int32 droppedEdits() const { return dropped; }

  Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) SMTG_OVERRIDE;
  Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id,
                                            Steinberg::Vst::ParamValue value) SMTG_OVERRIDE;
  Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) SMTG_OVERRIDE;
  Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) SMTG_OVERRIDE;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queried,
                                               void** obj) SMTG_OVERRIDE;
  Steinberg::uint32 PLUGIN_API addRef() SMTG_OVERRIDE { return refs.add(); }
  Steinberg::uint32 PLUGIN_API release() SMTG_OVERRIDE { return refs.drop(); }

 private:
  std::vector<HandlerCall> recorded;
  std::vector<std::pair<Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue>> pending;
  std::function<void(Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue)> performed;
  std::function<void(Steinberg::int32)> restarted;
  Steinberg::int32 dropped = 0;
  bool lockHeld = false;
  Steinberg::int32 lockedRestarts = 0;
  HostOwnedCount refs;
};

}  // namespace tarnu::host
