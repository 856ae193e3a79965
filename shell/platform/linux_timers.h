// The two timer back ends of the Linux build: the host's IRunLoop and a GLib timeout.
#pragma once

#include <cstdint>

#include "platform/repeating_timer.h"

namespace tarnu::platform::linux_timers {

struct RunLoopTimer;
struct GlibTimer;

// Null when the context offers no IRunLoop or the run loop refuses the timer.
RunLoopTimer* startRunLoopTimer(Steinberg::FUnknown* hostContext, TimerCallback callback,
                                void* user, std::uint32_t milliseconds);
void stopRunLoopTimer(RunLoopTimer* timer);

// A timeout on the thread-default GLib main context, or the global default one.
GlibTimer* startGlibTimer(TimerCallback callback, void* user, std::uint32_t milliseconds);
void stopGlibTimer(GlibTimer* timer);

}  // namespace tarnu::platform::linux_timers
