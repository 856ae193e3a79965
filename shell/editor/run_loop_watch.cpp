// The IEventHandler the host's run loop calls. Hosts may keep references of their own, so the
// handler lives on its reference count and goes quiet once stopped.
#include "editor/run_loop_watch.h"

#include <atomic>

#include "pluginterfaces/gui/iplugview.h"

namespace tarnu {

using namespace Steinberg;

namespace {

class SocketHandler : public Linux::IEventHandler {
public:
    SocketHandler(RunLoopWatchCallback fn, void* context) : callback(fn), user(context) {}
    virtual ~SocketHandler() = default;

    void stop() { stopped = true; }

    void PLUGIN_API onFDIsSet(Linux::FileDescriptor) SMTG_OVERRIDE {
        if (stopped)
            return;
        // The callback may stop the watch and drop our last reference.
        addRef();
        // Nothing may unwind into the host's run loop.
        try {
            callback(user);
        } catch (...) {
        }
        release();
    }

    tresult PLUGIN_API queryInterface(const TUID queried, void** obj) SMTG_OVERRIDE {
        if (!obj)
            return kInvalidArgument;
        if (FUnknownPrivate::iidEqual(queried, FUnknown::iid) ||
            FUnknownPrivate::iidEqual(queried, Linux::IEventHandler::iid)) {
            addRef();
            *obj = static_cast<Linux::IEventHandler*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() SMTG_OVERRIDE { return ++refs; }
    uint32 PLUGIN_API release() SMTG_OVERRIDE {
        const uint32 left = --refs;
        if (left == 0)
            delete this;
        return left;
    }

private:
    RunLoopWatchCallback callback;
    void* user;
    bool stopped = false;
    std::atomic<uint32> refs{1};
};

} // namespace

struct RunLoopWatch {
    Linux::IRunLoop* runLoop = nullptr;
    SocketHandler* handler = nullptr;
};

RunLoopWatch* startRunLoopWatch(FUnknown* hostContext, int fd, RunLoopWatchCallback callback,
                                void* user) {
    if (!hostContext || fd < 0 || !callback)
        return nullptr;
    void* obj = nullptr;
    if (hostContext->queryInterface(Linux::IRunLoop::iid, &obj) != kResultOk || !obj)
        return nullptr;
    auto* runLoop = static_cast<Linux::IRunLoop*>(obj);
    auto* handler = new SocketHandler(callback, user);
    if (runLoop->registerEventHandler(handler, fd) != kResultOk) {
        handler->release();
        runLoop->release();
        return nullptr;
    }
    return new RunLoopWatch{runLoop, handler};
}

void stopRunLoopWatch(RunLoopWatch* watch) {
    if (!watch)
        return;
    watch->handler->stop();
    watch->runLoop->unregisterEventHandler(watch->handler);
    watch->handler->release();
    watch->runLoop->release();
    delete watch;
}

} // namespace tarnu
