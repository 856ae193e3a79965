// The readable watch as an IEventHandler on the host's Steinberg::Linux::IRunLoop.
#include "platform/readable_watch.h"
#include "platform/run_loop_linux.h"

namespace tarnu::platform {

using namespace Steinberg;

namespace {

class DescriptorHandler final : public linux_run_loop::Handler<Linux::IEventHandler> {
 public:
  using Handler::Handler;
  // The descriptor argument goes unused, since each handler is registered for exactly one
  // descriptor and the callback gets only its user pointer.
  void PLUGIN_API onFDIsSet(Linux::FileDescriptor) SMTG_OVERRIDE { fire(); }
};

}  // namespace

// Owns one reference to each object, both given back in stopReadableWatch.
struct ReadableWatch {
  Linux::IRunLoop* runLoop = nullptr;
  DescriptorHandler* handler = nullptr;
};

ReadableWatch* startReadableWatch(FUnknown* hostContext, int fd, WatchCallback callback,
                                  void* user) {
  if (fd < 0 || !callback) return nullptr;
  Linux::IRunLoop* runLoop = linux_run_loop::hostRunLoop(hostContext);
  if (!runLoop) return nullptr;
  auto* handler = new DescriptorHandler(callback, user);
  if (runLoop->registerEventHandler(handler, fd) != kResultOk) {
    // The handler starts with a count of 1, so this frees it unless the host kept a reference of
    // its own.
    handler->release();
    runLoop->release();
    return nullptr;
  }
  return new ReadableWatch{runLoop, handler};
}

void stopReadableWatch(ReadableWatch* watch) {
  if (!watch) return;
  // Goes first, so a host still holding the handler after unregistering finds it silent.
  watch->handler->stop();
  watch->runLoop->unregisterEventHandler(watch->handler);
  watch->handler->release();
  watch->runLoop->release();
  delete watch;
}

}  // namespace tarnu::platform
