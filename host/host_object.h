// FUnknown plumbing for objects the host owns outright (on the stack or as members):
// reference counts are tracked for plug-ins that ask, but the owner ends the life; each answers
// for FUnknown and its one interface.
#pragma once

#include <atomic>

#include "pluginterfaces/base/funknown.h"

namespace tarnu::host {

class HostOwnedCount {
 public:
  HostOwnedCount() = default;
  // A copied object is a new object: it starts its own count.
  HostOwnedCount(const HostOwnedCount&) {}
  HostOwnedCount& operator=(const HostOwnedCount&) { return *this; }

  Steinberg::uint32 add() { return ++count; }
  Steinberg::uint32 drop() { return count > 1 ? --count : 1; }

 private:
  std::atomic<Steinberg::uint32> count{1};
};

// queryInterface of an object that speaks FUnknown and the one interface `self` points through.
template <class Interface>
Steinberg::tresult answerOwnInterface(Interface* self, const Steinberg::TUID queried, void** obj) {
  using Steinberg::FUnknownPrivate::iidEqual;
  if (!obj) return Steinberg::kInvalidArgument;
  if (iidEqual(queried, Steinberg::FUnknown::iid) || iidEqual(queried, Interface::iid)) {
    self->addRef();
    *obj = self;
    return Steinberg::kResultOk;
  }
  *obj = nullptr;
  return Steinberg::kNoInterface;
}

}  // namespace tarnu::host
