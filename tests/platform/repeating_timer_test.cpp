// The repeating timer on both Linux back ends, and the exported cadence clock over it.
#include <gtest/gtest.h>

#include <glib.h>

#include <cmath>
#include <limits>
#include <thread>

#include "editor/cadence_clock.h"
#include "fake_run_loop.h"
#include "platform/repeating_timer.h"

namespace {

using namespace platform_test;
using tarnu::platform::RepeatingTimer;
using tarnu::platform::startRepeatingTimer;
using tarnu::platform::stopRepeatingTimer;

void count(void* user) { ++*static_cast<int*>(user); }

// A private GLib context made the thread default for one test, iterated for a while.
class GlibLoop {
 public:
  GlibLoop() : context(g_main_context_new()) { g_main_context_push_thread_default(context); }
  ~GlibLoop() {
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }
  // Iterates until `done` or `ms` milliseconds have passed.
  template <class Done>
  void runFor(int ms, Done done) {
    const gint64 end = g_get_monotonic_time() + ms * 1000;
    while (!done() && g_get_monotonic_time() < end)
      g_main_context_iteration(context, FALSE), g_usleep(1000);
  }
  GMainContext* context;
};

TEST(RepeatingTimer, RunLoopTimerTicksWithTheIntervalUntilStopped) {
  RunLoopHost host;
  int ticks = 0;
  RepeatingTimer* timer =
      startRepeatingTimer(static_cast<Vst::IHostApplication*>(&host), &count, &ticks, 0.25);
  ASSERT_NE(timer, nullptr);
  ASSERT_EQ(host.runLoop.timers.size(), 1u);
  EXPECT_EQ(host.runLoop.timers[0].ms, 250u);
  host.runLoop.fireAll();
  host.runLoop.fireAll();
  EXPECT_EQ(ticks, 2);

  Linux::ITimerHandler* handler = host.runLoop.timers[0].handler;
  handler->addRef();  // a host that keeps the handler and fires it late
  stopRepeatingTimer(timer);
  EXPECT_TRUE(host.runLoop.timers.empty());
  ASSERT_EQ(host.runLoop.unregistered.size(), 1u);
  handler->onTimer();
  EXPECT_EQ(ticks, 2);
  handler->release();
}

TEST(RepeatingTimer, BadIntervalsBecomeAThirtiethOfASecond) {
  for (double seconds : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    RunLoopHost host;
    int ticks = 0;
    RepeatingTimer* timer =
        startRepeatingTimer(static_cast<Vst::IHostApplication*>(&host), &count, &ticks, seconds);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(host.runLoop.timers[0].ms, 33u) << seconds;
    stopRepeatingTimer(timer);
  }
  RunLoopHost host;
  RepeatingTimer* fast =
      startRepeatingTimer(static_cast<Vst::IHostApplication*>(&host), &count, nullptr, 1e-9);
  EXPECT_EQ(host.runLoop.timers[0].ms, 1u);
  stopRepeatingTimer(fast);
  EXPECT_EQ(startRepeatingTimer(static_cast<Vst::IHostApplication*>(&host), nullptr, nullptr, 1.0),
            nullptr);
  stopRepeatingTimer(nullptr);
}

TEST(RepeatingTimer, StoppingFromInsideTheCallbackIsSafe) {
  struct Self {
    RepeatingTimer* timer = nullptr;
    int ticks = 0;
  };
  auto stopSelf = [](void* user) {
    auto* self = static_cast<Self*>(user);
    ++self->ticks;
    stopRepeatingTimer(self->timer);
  };
  RunLoopHost host;
  Self self;
  self.timer =
      startRepeatingTimer(static_cast<Vst::IHostApplication*>(&host), stopSelf, &self, 0.01);
  host.runLoop.fireAll();
  host.runLoop.fireAll();
  EXPECT_EQ(self.ticks, 1);

  GlibLoop loop;
  Self glibSelf;
  glibSelf.timer = startRepeatingTimer(nullptr, stopSelf, &glibSelf, 0.001);
  loop.runFor(100, [] { return false; });
  EXPECT_EQ(glibSelf.ticks, 1);
}

TEST(RepeatingTimer, WithoutARunLoopGlibTicksOnTheThreadsContext) {
  GlibLoop loop;
  tarnu::host::HostApplication plainHost;  // offers no IRunLoop
  int ticks = 0;
  RepeatingTimer* timer =
      startRepeatingTimer(static_cast<Vst::IHostApplication*>(&plainHost), &count, &ticks, 0.005);
  ASSERT_NE(timer, nullptr);
  loop.runFor(2000, [&] { return ticks >= 3; });
  EXPECT_GE(ticks, 3);
  stopRepeatingTimer(timer);
  const int stopped = ticks;
  loop.runFor(50, [] { return false; });
  EXPECT_EQ(ticks, stopped);
}

TEST(RepeatingTimer, GlibTimerNeverFiresOnAnotherThread) {
  GlibLoop loop;
  int ticks = 0;
  RepeatingTimer* timer = startRepeatingTimer(nullptr, &count, &ticks, 0.002);
  ASSERT_NE(timer, nullptr);
  // Another thread iterating the starting thread's context: the timer stays quiet.
  std::thread other([&] {
    const gint64 end = g_get_monotonic_time() + 100000;
    while (g_get_monotonic_time() < end) {
      g_main_context_iteration(loop.context, FALSE);
      g_usleep(1000);
    }
  });
  other.join();
  EXPECT_EQ(ticks, 0);
  loop.runFor(2000, [&] { return ticks >= 1; });
  EXPECT_GE(ticks, 1);
  stopRepeatingTimer(timer);
}

TEST(RepeatingTimer, RefusingRunLoopFallsBackToGlib) {
  GlibLoop loop;
  RunLoopHost host;
  host.runLoop.refuse = true;
  int ticks = 0;
  RepeatingTimer* timer =
      startRepeatingTimer(static_cast<Vst::IHostApplication*>(&host), &count, &ticks, 0.005);
  ASSERT_NE(timer, nullptr);
  loop.runFor(2000, [&] { return ticks >= 1; });
  EXPECT_GE(ticks, 1);
  stopRepeatingTimer(timer);
}

TEST(CadenceClock, ExportedClockTicksUntilStopped) {
  EXPECT_EQ(tarnuStartCadenceClock(nullptr, nullptr, 1.0 / 30.0), nullptr);
  tarnuStopCadenceClock(nullptr);

  GlibLoop loop;
  int ticks = 0;
  void* clock = tarnuStartCadenceClock(&count, &ticks, -1);  // 1/30 s
  ASSERT_NE(clock, nullptr);
  const gint64 start = g_get_monotonic_time();
  loop.runFor(3000, [&] { return ticks >= 2; });
  const gint64 elapsedUs = g_get_monotonic_time() - start;
  EXPECT_GE(ticks, 2);
  EXPECT_GE(elapsedUs, 60000);  // two firings of a 33 ms timer, not of a zero interval
  tarnuStopCadenceClock(clock);
  const int stopped = ticks;
  loop.runFor(100, [] { return false; });
  EXPECT_EQ(ticks, stopped);
}

}  // namespace
