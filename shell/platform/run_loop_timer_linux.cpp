// A repeating timer on the host's Steinberg::Linux::IRunLoop, reached through the host context.
#include <atomic>

#include "pluginterfaces/gui/iplugview.h"

#include "platform/linux_timers.h"

namespace tarnu::platform::linux_timers {

using namespace Steinberg;

namespace {

// The handler the run loop calls. Hosts may hold references of their own, so it lives on its
// reference count; once stopped it never calls back, even if a host fires it late.
class TimerHandler : public Linux::ITimerHandler {
public:
    TimerHandler(TimerCallback fn, void* context) : callback(fn), user(context) {}
    virtual ~TimerHandler() = default;

    void stop() { stopped = true; }

    void PLUGIN_API onTimer() SMTG_OVERRIDE {
        if (stopped)
            return;
        // The callback may stop the timer and drop the last reference of ours.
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
            FUnknownPrivate::iidEqual(queried, Linux::ITimerHandler::iid)) {
            addRef();
            *obj = static_cast<Linux::ITimerHandler*>(this);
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
    TimerCallback callback;
    void* user;
    bool stopped = false;
    std::atomic<uint32> refs{1};
};

} // namespace

struct RunLoopTimer {
    Linux::IRunLoop* runLoop = nullptr;
    TimerHandler* handler = nullptr;
};

RunLoopTimer* startRunLoopTimer(FUnknown* hostContext, TimerCallback callback, void* user,
                                std::uint32_t milliseconds) {
    if (!hostContext)
        return nullptr;
    void* obj = nullptr;
    if (hostContext->queryInterface(Linux::IRunLoop::iid, &obj) != kResultOk || !obj)
        return nullptr;
    auto* runLoop = static_cast<Linux::IRunLoop*>(obj);
    auto* handler = new TimerHandler(callback, user);
    if (runLoop->registerTimer(handler, milliseconds) != kResultOk) {
        handler->release();
        runLoop->release();
        return nullptr;
    }
    auto* timer = new RunLoopTimer;
    timer->runLoop = runLoop;
    timer->handler = handler;
    return timer;
}

void stopRunLoopTimer(RunLoopTimer* timer) {
    if (!timer)
        return;
    timer->handler->stop();
    timer->runLoop->unregisterTimer(timer->handler);
    timer->handler->release();
    timer->runLoop->release();
    delete timer;
}

} // namespace tarnu::platform::linux_timers
