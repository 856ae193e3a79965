// A socket watched on the host's Steinberg::Linux::IRunLoop: the host calls back on its UI
// thread whenever the socket has something to read.
#pragma once

namespace Steinberg {
class FUnknown;
}

namespace tarnu {

struct RunLoopWatch;

using RunLoopWatchCallback = void (*)(void* user);

// Null when `hostContext` (the plug frame) offers no run loop or the run loop refuses the fd.
RunLoopWatch* startRunLoopWatch(Steinberg::FUnknown* hostContext, int fd,
                                RunLoopWatchCallback callback, void* user);
// Unregisters and frees; the callback is not called after this returns, and calling it from
// inside the callback is allowed. Nothing for null.
void stopRunLoopWatch(RunLoopWatch* watch);

} // namespace tarnu
