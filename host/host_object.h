// FUnknown plumbing for objects the host owns outright (on the stack or as members):
// reference counts are tracked for plug-ins that ask, but the owner ends the life.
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

} // namespace tarnu::host
