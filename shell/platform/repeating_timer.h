// A repeating timer on the run loop of the thread that starts it: every firing calls the
// callback on that thread, one firing at a time.
#pragma once

namespace Steinberg {
class FUnknown;
}

namespace tarnu::platform {

using TimerCallback = void (*)(void* user);

struct RepeatingTimer;

// Starts a timer firing every `intervalSeconds` (limited to whole milliseconds, at least 1;
// anything not above 0 or not finite gives 1/30 s). `hostContext` is the host's context
// object, or null: a host run loop it offers is preferred over the thread's own loop.
// Null for a null callback or when no run loop takes the timer.
RepeatingTimer* startRepeatingTimer(Steinberg::FUnknown* hostContext, TimerCallback callback,
                                    void* user, double intervalSeconds);

// Stops and frees the timer; nothing for null. The callback is not called after this returns,
// and calling it from inside the callback is allowed.
void stopRepeatingTimer(RepeatingTimer* timer);

}  // namespace tarnu::platform
