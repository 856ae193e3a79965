// A descriptor watched on the host's run loop: the host calls back on its UI thread whenever
// the descriptor has something to read (or has closed).
#pragma once

namespace Steinberg {
class FUnknown;
}

namespace tarnu::platform {

using WatchCallback = void (*)(void* user);

struct ReadableWatch;

// Null when `hostContext` (the plug frame) offers no run loop or the run loop refuses `fd`;
// the caller then polls from a timer.
ReadableWatch* startReadableWatch(Steinberg::FUnknown* hostContext, int fd, WatchCallback callback,
                                  void* user);
// Unregisters and frees; nothing for null. The callback is not called after this returns, and
// calling it from inside the callback is allowed.
void stopReadableWatch(ReadableWatch* watch);

}  // namespace tarnu::platform
