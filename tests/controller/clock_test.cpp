// The controller's cadence clock: started by initialize on the host's run loop, each firing a
// cadence tick to the processor, stopped by terminate and by a destruction without terminate.
#include <gtest/gtest.h>

#include "controller_rig.h"
#include "fake_run_loop.h"

namespace {

using namespace controller_test;
using platform_test::RunLoopHost;

TEST(ControllerClock, TicksWhileRunningAndNotAfterTerminate) {
  RunLoopHost host;
  RecordingPeer peer;
  auto ctl = owned(new tarnu::TarnuController);
  ASSERT_EQ(ctl->initialize(static_cast<IHostApplication*>(&host)), kResultOk);
  ctl->connect(&peer);
  ASSERT_EQ(host.runLoop.timers.size(), 1u);
  EXPECT_EQ(host.runLoop.timers[0].ms, 33u);

  host.runLoop.fireAll();
  host.runLoop.fireAll();
  ASSERT_EQ(peer.messages.size(), 4u);
  EXPECT_EQ(peer.messages[0].id, "tarnu.diag.transportPoll");
  EXPECT_EQ(peer.messages[1].id, "tarnu.diag.feedDrain");

  Linux::ITimerHandler* handler = host.runLoop.timers[0].handler;
  handler->addRef();
  ctl->startCadenceClock();  // already running: no second timer
  EXPECT_EQ(host.runLoop.timers.size(), 1u);

  ASSERT_EQ(ctl->terminate(), kResultOk);
  EXPECT_TRUE(host.runLoop.timers.empty());
  EXPECT_FALSE(ctl->isCadenceClockRunning());
  EXPECT_EQ(ctl->lifecycle().at(ctl->lifecycle().count() - 1).kind,
            tarnu::DiagnosticLifecycleKind::Destroyed);
  handler->onTimer();  // a late firing reaches nobody
  EXPECT_EQ(peer.messages.size(), 4u);
  handler->release();
}

TEST(ControllerClock, DestructionWithoutTerminateStopsTheClock) {
  RunLoopHost host;
  {
    auto ctl = owned(new tarnu::TarnuController);
    ASSERT_EQ(ctl->initialize(static_cast<IHostApplication*>(&host)), kResultOk);
    ASSERT_EQ(host.runLoop.timers.size(), 1u);
  }
  EXPECT_TRUE(host.runLoop.timers.empty());
}

TEST(ControllerClock, InitializeRecordsCreatedAndStartsTheClockOnce) {
  Rig rig;
  rig.open();
  EXPECT_TRUE(rig.ctl->isCadenceClockRunning());
  ASSERT_EQ(rig.ctl->lifecycle().count(), 1u);
  EXPECT_EQ(rig.kindAt(0), tarnu::DiagnosticLifecycleKind::Created);
  EXPECT_EQ(rig.ctl->lifecycle().at(0).atFrame, -1);
  EXPECT_EQ(rig.ctl->currentPresetState().factoryCount, 7u);
  EXPECT_EQ(rig.ctl->currentPresetState().dirty, 0);
  rig.ctl->stopCadenceClock();
  rig.ctl->stopCadenceClock();
  EXPECT_FALSE(rig.ctl->isCadenceClockRunning());
}

}  // namespace
