// The plug view and its editor process as the controller and a host see them, with a stand-in
// editor program in the real one's place: when a view is offered, sizes and scale, the frames
// that reach the process, page messages reaching the controller over the host's run loop (or
// the view's own timer), and processes that fail, crash, write garbage or stop reading.
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "editor/bridged_web_view.h"
#include "editor/editor_frames.h"
#include "editor/editor_program.h"
#include "editor/editor_program_check.h"
#include "editor/web_view_plug_view.h"
#include "editor_support.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

namespace {

using namespace Steinberg;
using controller_test::Rig;
using editor_test::childrenNamed;
using editor_test::readText;
using editor_test::waitFor;
using tarnu::DiagnosticLifecycleKind;
using tarnu::host::HandlerCall;
using tarnu::host::PlugFrame;

const std::string kRoot = std::string(TARNU_EDITOR_FIXTURES) + "/Look.vst3/Contents/Resources/ui";
const std::string kFake = TARNU_FAKE_EDITOR;
void* const kParent = reinterpret_cast<void*>(std::uintptr_t{0x4c00001});

void tick(void* user) { ++*static_cast<int*>(user); }

// A controller whose editor is the stand-in program in `mode`, logging what it receives.
struct EditorRig : Rig {
  explicit EditorRig(const char* mode = "ready") {
    tarnu::setEditorProgramPath(kFake);
    setenv("DISPLAY", ":424242", 1);  // the stand-in needs none; the view asks for one
    setenv("FAKE_EDITOR_MODE", mode, 1);
    log = testing::TempDir() + "fake_editor_" + std::to_string(getpid()) + "_" + mode + ".log";
    std::remove(log.c_str());
    setenv("FAKE_EDITOR_LOG", log.c_str(), 1);
    open(true, true, false);
    // The program's start-up check is done (and its process gone) before a test counts.
    std::string reason;
    waitFor(
        [&] {
          return tarnu::checkEditorProgram(kFake, reason) != tarnu::EditorProgramCheck::kPending;
        },
        5000);
  }
  ~EditorRig() { tarnu::setEditorProgramPath(""); }
  IPtr<IPlugView> view() {
    return owned(tarnu::createWebViewEditor(ctl, kRoot.c_str(), &tick, &ticks));
  }
  std::string frames() const { return readText(log); }
  std::string newestReason() const {
    const auto* reason = controller_test::field(newest(), "reason");
    return reason ? reason->text : "";
  }
  bool heard(DiagnosticLifecycleKind kind) const {
    for (uint32 i = 0; i < ctl->lifecycle().count(); ++i)
      if (ctl->lifecycle().at(i).kind == kind) return true;
    return false;
  }
  std::string log;
  int ticks = 0;
};

std::string postFrame(const std::string& message) {
  std::string escaped;
  for (char c : message) {
    if (c == '"' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return "{\"post\":\"" + escaped + "\"}";
}

bool noFakeLeft() {
  return waitFor([] { return childrenNamed("fake_editor").empty(); }, 5000);
}

TEST(EditorView, OfferedOnlyWhereItCanShow) {
  EditorRig rig;
  struct Case {
    const char* program;
    const char* display;
    const char* root;
    const char* line;
    const char* reason;
  };
  const std::string noFolder = kRoot + "/missing";
  const Case cases[] = {
      {nullptr, ":1", "", "tarnu-plugin-shell: no UI bundle found; editor disabled\n",
       "no ui bundle in plugin"},
      {"/nonexistent/brisquelle-editor", ":1", kRoot.c_str(),
       "tarnu-plugin-shell: no editor program in plugin; editor disabled\n",
       "no editor program in plugin"},
      {nullptr, "", kRoot.c_str(), "tarnu-plugin-shell: no X display; editor disabled\n",
       "no X display"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    tarnu::setEditorProgramPath(c.program ? c.program : kFake);
    setenv("DISPLAY", c.display, 1);
    testing::internal::CaptureStderr();
    // An empty root stands for a bundle without its UI folder.
    IPlugView* view = c.root[0] ? tarnu::createWebViewEditor(rig.ctl, c.root, &tick, &rig.ticks)
                                : tarnu::createWebViewEditor(rig.ctl, nullptr, &tick, &rig.ticks);
    EXPECT_EQ(view, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    EXPECT_EQ(rig.newest().kind, DiagnosticLifecycleKind::EditorError);
    EXPECT_EQ(rig.newestReason(), c.reason);
  }

  // A view made while it could show says no once the display is gone.
  tarnu::setEditorProgramPath(kFake);
  setenv("DISPLAY", ":1", 1);
  IPtr<IPlugView> view = rig.view();
  ASSERT_TRUE(view);
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
  for (FIDString other : {kPlatformTypeNSView, kPlatformTypeHWND, "x11embedwindowid", ""})
    EXPECT_EQ(view->isPlatformTypeSupported(other), kResultFalse) << other;
  unsetenv("DISPLAY");
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultFalse);
  EXPECT_EQ(view->attached(kParent, kPlatformTypeX11EmbedWindowID), kResultFalse);
  EXPECT_EQ(rig.newestReason(), "no X display");

  // Other names, and no name, are no editor and no complaint.
  const uint32 events = rig.ctl->lifecycle().count();
  EXPECT_EQ(rig.ctl->createView("Editor"), nullptr);
  EXPECT_EQ(rig.ctl->createView(nullptr), nullptr);
  EXPECT_EQ(rig.ctl->lifecycle().count(), events);
}

// A machine without the editor's toolkit: the program's check (off the UI thread) names the
// missing library; from then on no view is offered, and a process started anyway says the same.
TEST(EditorView, NotOfferedWhereTheEditorProgramCannotStart) {
  EditorRig rig;
  const std::string program = TARNU_UNLOADABLE_EDITOR;
  const std::string reason = "the editor program cannot start: libtarnu_gone.so";
  tarnu::setEditorProgramPath(program);
  std::string said;
  ASSERT_TRUE(waitFor(
      [&] {
        return tarnu::checkEditorProgram(program, said) != tarnu::EditorProgramCheck::kPending;
      },
      5000));
  EXPECT_EQ(said, reason);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(rig.view());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "tarnu-plugin-shell: " + reason + "; editor disabled\n");
  EXPECT_EQ(rig.newestReason(), reason);

  tarnu::BridgedWebView* page = tarnuCreateBridgedWebView(rig.ctl, kRoot.c_str(), {0, 0, 800, 600});
  ASSERT_TRUE(page);
  EXPECT_TRUE(waitFor(
      [&] {
        g_main_context_iteration(nullptr, FALSE);
        return rig.newest().kind == DiagnosticLifecycleKind::EditorError;
      },
      5000));
  EXPECT_EQ(rig.newestReason(), reason);
  tarnuDetachBridgedWebView(page, rig.ctl);
}

TEST(EditorView, SizesWithinLimitsAtEveryScale) {
  EditorRig rig;
  IPtr<IPlugView> view = rig.view();
  ASSERT_TRUE(view);
  ViewRect size;
  ASSERT_EQ(view->getSize(&size), kResultOk);
  EXPECT_EQ(size.getWidth(), 1120);
  EXPECT_EQ(size.getHeight(), 760);
  EXPECT_EQ(view->canResize(), kResultTrue);

  struct Case {
    ViewRect in;
    ViewRect out;
  };
  const Case atOne[] = {
      {{0, 0, 100, 100}, {0, 0, 720, 520}},
      {{0, 0, 5000, 5000}, {0, 0, 1600, 1100}},
      {{0, 0, 800, 600}, {0, 0, 800, 600}},
      {{30, 40, 130, 140}, {30, 40, 750, 560}},              // left and top stay
      {{10, 10, 10 + 720, 10 + 1100}, {10, 10, 730, 1110}},  // limits are inclusive
      {{50, 50, 0, 0}, {50, 50, 770, 570}},                  // inverted
  };
  // At a content scale of 2 the limits are in device pixels twice as large.
  const Case atTwo[] = {
      {{0, 0, 100, 100}, {0, 0, 1440, 1040}},
      {{0, 0, 5000, 5000}, {0, 0, 3200, 2200}},
      {{0, 0, 2240, 1520}, {0, 0, 2240, 1520}},
  };
  auto check = [&](const Case& c) {
    ViewRect r = c.in;
    EXPECT_EQ(view->checkSizeConstraint(&r), kResultTrue);
    EXPECT_EQ(r.left, c.out.left);
    EXPECT_EQ(r.top, c.out.top);
    EXPECT_EQ(r.right, c.out.right);
    EXPECT_EQ(r.bottom, c.out.bottom);
  };
  for (const Case& c : atOne) check(c);
  EXPECT_EQ(view->checkSizeConstraint(nullptr), kInvalidArgument);
  EXPECT_EQ(view->onSize(nullptr), kResultFalse);

  FUnknownPtr<IPlugViewContentScaleSupport> scale(view);
  ASSERT_TRUE(scale);
  EXPECT_EQ(scale->setContentScaleFactor(0), kInvalidArgument);
  EXPECT_EQ(scale->setContentScaleFactor(2), kResultTrue);
  ASSERT_EQ(view->getSize(&size), kResultOk);  // the same logical size, twice the pixels
  EXPECT_EQ(size.getWidth(), 2240);
  EXPECT_EQ(size.getHeight(), 1520);
  for (const Case& c : atTwo) check(c);

  ViewRect huge(0, 0, 9000, 90);
  EXPECT_EQ(view->onSize(&huge), kResultOk);
  ASSERT_EQ(view->getSize(&size), kResultOk);
  EXPECT_EQ(size.getWidth(), 3200);
  EXPECT_EQ(size.getHeight(), 1040);
}

TEST(EditorView, BridgesPageAndControllerOverTheHostsRunLoop) {
  EditorRig rig;
  PlugFrame frame;
  IPtr<IPlugView> view = rig.view();
  ASSERT_EQ(view->setFrame(&frame), kResultTrue);
  ASSERT_EQ(view->attached(kParent, kPlatformTypeX11EmbedWindowID), kResultOk);
  EXPECT_EQ(rig.newest().kind, DiagnosticLifecycleKind::EditorOpened);
  EXPECT_EQ(frame.eventHandlerCount(), 1u);  // the socket, on the host's loop
  EXPECT_EQ(childrenNamed("fake_editor").size(), 1u);

  // The page says ready; the hello goes back over the socket.
  ASSERT_TRUE(frame.runUntil([&] { return rig.ctl->hasSentHello(); }, 5000));
  ASSERT_TRUE(frame.runUntil(
      [&] { return rig.frames().find("M {\"type\":\"tarnu.hello\"") != std::string::npos; }, 5000));
  const std::string frames = rig.frames();
  EXPECT_NE(frames.find("E " + std::to_string(0x4c00001) + "\n"), std::string::npos);

  // An edit the page makes reaches the host.
  rig.ctl->sendToUi(postFrame(R"({"type":"tarnu.beginEdit","path":"mix.wet"})"));
  rig.ctl->sendToUi(postFrame(R"({"type":"tarnu.setParam","path":"mix.wet","value":0.7})"));
  rig.ctl->sendToUi(postFrame(R"({"type":"tarnu.endEdit","path":"mix.wet"})"));
  ASSERT_TRUE(frame.runUntil(
      [&] { return editor_test::sawCall(rig.handler.calls(), HandlerCall::kEndEdit, 13); }, 5000));
  EXPECT_TRUE(editor_test::sawCall(rig.handler.calls(), HandlerCall::kPerformEdit, 13));
  EXPECT_NEAR(rig.ctl->getParamNormalized(13), 0.7, 1e-12);

  // Sizes both ways and the scale reach the process; at scale 2 the view asks for twice the
  // pixels and the host's answer (onSize) goes on to the process as well.
  ViewRect smaller(0, 0, 800, 560), larger(0, 0, 1500, 1000);
  EXPECT_EQ(view->onSize(&smaller), kResultOk);
  EXPECT_EQ(view->onSize(&larger), kResultOk);
  EXPECT_EQ(FUnknownPtr<IPlugViewContentScaleSupport>(view)->setContentScaleFactor(2), kResultTrue);
  ASSERT_EQ(frame.resizeRequests().size(), 1u);
  EXPECT_EQ(frame.resizeRequests()[0].getWidth(), 3000);
  EXPECT_EQ(frame.resizeRequests()[0].getHeight(), 2000);
  ASSERT_TRUE(
      frame.runUntil([&] { return rig.frames().find("S 3000 2000") != std::string::npos; }, 5000));
  const std::string later = rig.frames();
  EXPECT_LT(later.find("S 800 560"), later.find("S 1500 1000"));
  EXPECT_NE(later.find("Z 2\n"), std::string::npos);

  // The view's own timer ticks the controller while attached.
  const int ticksBefore = rig.ticks;
  frame.runFor(120);
  EXPECT_GT(rig.ticks, ticksBefore);

  // Closed: the controller hears it, nothing more goes anywhere, the process is gone.
  ASSERT_EQ(view->removed(), kResultOk);
  EXPECT_EQ(rig.newest().kind, DiagnosticLifecycleKind::EditorClosed);
  EXPECT_EQ(frame.eventHandlerCount(), 0u);
  EXPECT_EQ(frame.timerCount(), 0u);
  const int ticksAfter = rig.ticks;
  frame.runFor(100);
  EXPECT_EQ(rig.ticks, ticksAfter);
  EXPECT_TRUE(noFakeLeft());

  // Attached again: a new process, a new hello.
  ASSERT_EQ(view->attached(kParent, kPlatformTypeX11EmbedWindowID), kResultOk);
  ASSERT_TRUE(frame.runUntil([&] { return rig.ctl->hasSentHello(); }, 5000));
  view = nullptr;  // the destructor detaches too
  EXPECT_EQ(rig.newest().kind, DiagnosticLifecycleKind::EditorClosed);
  EXPECT_TRUE(noFakeLeft());
}

TEST(EditorView, WithoutARunLoopATimerDrainsTheSocket) {
  EditorRig rig;
  PlugFrame frame(false);
  IPtr<IPlugView> view = rig.view();
  view->setFrame(&frame);
  ASSERT_EQ(view->attached(kParent, kPlatformTypeX11EmbedWindowID), kResultOk);
  EXPECT_EQ(frame.eventHandlerCount(), 0u);
  // The timers fall back to GLib's loop on this thread.
  EXPECT_TRUE(waitFor(
      [&] {
        g_main_context_iteration(nullptr, FALSE);
        return rig.ctl->hasSentHello();
      },
      5000));
  view->removed();
  EXPECT_TRUE(noFakeLeft());
}

TEST(EditorView, AProcessThatFailsOrCrashesIsReportedAndReopenWorks) {
  {
    EditorRig rig("fail");
    PlugFrame frame;
    IPtr<IPlugView> view = rig.view();
    view->setFrame(&frame);
    ASSERT_EQ(view->attached(kParent, kPlatformTypeX11EmbedWindowID), kResultOk);
    ASSERT_TRUE(frame.runUntil(
        [&] { return rig.newest().kind == DiagnosticLifecycleKind::EditorError; }, 5000));
    EXPECT_EQ(rig.newestReason(), "no X display");  // said once, not again for the exit
    frame.runFor(50);
    EXPECT_EQ(rig.newestReason(), "no X display");
    view->removed();
  }
  EditorRig rig("crash");
  PlugFrame frame;
  IPtr<IPlugView> view = rig.view();
  view->setFrame(&frame);
  ASSERT_EQ(view->attached(kParent, kPlatformTypeX11EmbedWindowID), kResultOk);
  // The hello is the first delivery: the process aborts on it.
  ASSERT_TRUE(frame.runUntil(
      [&] { return rig.newest().kind == DiagnosticLifecycleKind::EditorError; }, 5000));
  EXPECT_EQ(rig.newestReason().rfind("editor process ended", 0), 0u) << rig.newestReason();
  EXPECT_EQ(frame.eventHandlerCount(), 0u);
  rig.ctl->sendToUi("{}");  // a sink into a dead process drops what it gets
  view->removed();

  setenv("FAKE_EDITOR_MODE", "ready", 1);
  ASSERT_EQ(view->attached(kParent, kPlatformTypeX11EmbedWindowID), kResultOk);
  EXPECT_TRUE(frame.runUntil(
      [&] { return rig.frames().find("M {\"type\":\"tarnu.hello\"") != std::string::npos; }, 5000));
  view->removed();

  // A failure the process recovers from is told, and does not hide its later crash.
  setenv("FAKE_EDITOR_MODE", "recover", 1);
  const uint32 before = rig.ctl->lifecycle().count();
  ASSERT_EQ(view->attached(kParent, kPlatformTypeX11EmbedWindowID), kResultOk);
  std::vector<std::string> reasons;
  ASSERT_TRUE(frame.runUntil(
      [&] {
        reasons.clear();
        for (uint32 i = before; i < rig.ctl->lifecycle().count(); ++i)
          if (const auto* r = controller_test::field(rig.ctl->lifecycle().at(i), "reason"))
            reasons.push_back(r->text);
        return reasons.size() >= 2;
      },
      5000));
  EXPECT_EQ(reasons[0], "page content process ended");
  EXPECT_EQ(reasons[1].rfind("editor process ended", 0), 0u) << reasons[1];
  view->removed();
  EXPECT_TRUE(noFakeLeft());
}

TEST(EditorView, AnEditorProgramOfAnotherFrameVersionIsRefused) {
  EditorRig rig("old");
  PlugFrame frame;
  IPtr<IPlugView> view = rig.view();
  view->setFrame(&frame);
  ASSERT_EQ(view->attached(kParent, kPlatformTypeX11EmbedWindowID), kResultOk);
  ASSERT_TRUE(frame.runUntil(
      [&] { return rig.newest().kind == DiagnosticLifecycleKind::EditorError; }, 5000));
  EXPECT_EQ(rig.newestReason(), "editor program speaks frame version 1, not " +
                                    std::to_string(tarnu::editor_link::kProtocolVersion));
  frame.runFor(100);
  EXPECT_FALSE(rig.ctl->hasSentHello());  // its page's "tarnu.ready" never reached the controller
  EXPECT_EQ(frame.eventHandlerCount(), 0u);
  view->removed();
  EXPECT_TRUE(noFakeLeft());
}

TEST(EditorView, AGestureLeftOpenByAKilledProcessEndsAtTheHost) {
  EditorRig rig;
  PlugFrame frame;
  IPtr<IPlugView> view = rig.view();
  view->setFrame(&frame);
  ASSERT_EQ(view->attached(kParent, kPlatformTypeX11EmbedWindowID), kResultOk);
  ASSERT_TRUE(frame.runUntil([&] { return rig.ctl->hasSentHello(); }, 5000));
  rig.ctl->sendToUi(postFrame(R"({"type":"tarnu.beginEdit","path":"mix.wet"})"));
  rig.ctl->sendToUi(postFrame(R"({"type":"tarnu.setParam","path":"mix.wet","value":0.7})"));
  auto& calls = rig.handler.calls();
  ASSERT_TRUE(frame.runUntil(
      [&] { return editor_test::sawCall(calls, HandlerCall::kPerformEdit, 13); }, 5000));
  EXPECT_FALSE(editor_test::sawCall(calls, HandlerCall::kEndEdit, 13));
  const auto fakes = childrenNamed("fake_editor");
  ASSERT_EQ(fakes.size(), 1u);
  kill(fakes[0], SIGKILL);  // mid-drag
  ASSERT_TRUE(frame.runUntil(
      [&] { return rig.newest().kind == DiagnosticLifecycleKind::EditorError; }, 5000));
  EXPECT_EQ(calls.back().kind, HandlerCall::kEndEdit);
  EXPECT_EQ(calls.back().id, 13u);
  view->removed();
  int ends = 0;
  for (const HandlerCall& c : calls) ends += c.kind == HandlerCall::kEndEdit;
  EXPECT_EQ(ends, 1);
  EXPECT_TRUE(noFakeLeft());
}

TEST(EditorView, GarbageFromTheProcessIsDroppedAndSaid) {
  EditorRig rig("garbage");
  PlugFrame frame;
  IPtr<IPlugView> view = rig.view();
  view->setFrame(&frame);
  testing::internal::CaptureStderr();
  ASSERT_EQ(view->attached(kParent, kPlatformTypeX11EmbedWindowID), kResultOk);
  const bool hello = frame.runUntil([&] { return rig.ctl->hasSentHello(); }, 8000);
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(hello) << said;
  EXPECT_NE(
      said.find("tarnu-plugin-shell: editor frame over the length limit (4194314 bytes) dropped\n"),
      std::string::npos)
      << said;
  EXPECT_NE(said.find("tarnu-plugin-shell: editor empty frame (0 bytes) dropped\n"),
            std::string::npos);
  EXPECT_NE(said.find("tarnu-plugin-shell: editor frame of unknown kind 0x51 dropped\n"),
            std::string::npos);
  EXPECT_NE(said.find("tarnu-plugin-shell: malformed bridge message (9 bytes)\n"),
            std::string::npos);
  view->removed();
  EXPECT_TRUE(noFakeLeft());
}

TEST(EditorView, AProcessThatStopsReadingNeverHoldsTheHost) {
  EditorRig rig("deaf");
  PlugFrame frame;
  IPtr<IPlugView> view = rig.view();
  view->setFrame(&frame);
  ASSERT_EQ(view->attached(kParent, kPlatformTypeX11EmbedWindowID), kResultOk);
  const std::string message = "{\"fill\":\"" + std::string(60000, 'a') + "\"}";
  testing::internal::CaptureStderr();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 400; ++i)  // 24 MB: past the socket's buffer and the queue's limit
    rig.ctl->sendToUi(message);
  const auto spent = std::chrono::steady_clock::now() - start;
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "tarnu-plugin-shell: editor not reading; messages dropped\n");
  EXPECT_LT(spent, std::chrono::seconds(2));  // never waited on the process
  testing::internal::CaptureStderr();
  rig.ctl->sendToUi("{\"x\":\"" + std::string(5u << 20, 'b') + "\"}");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "tarnu-plugin-shell: message for the editor too long (5242888 bytes); dropped\n");
  view->removed();  // the process never reads its end closing: it is killed
  EXPECT_TRUE(noFakeLeft());
}

TEST(BridgedWebView, RefusalsAndDetachWithoutHost) {
  EditorRig rig;
  tarnu::BridgeHost* host = rig.ctl;
  EXPECT_EQ(tarnuCreateBridgedWebView(nullptr, kRoot.c_str(), {}), nullptr);
  for (const char* root : {static_cast<const char*>(nullptr), ""}) {
    EXPECT_EQ(tarnuCreateBridgedWebView(host, root, {}), nullptr);
    EXPECT_EQ(rig.newestReason(), "no ui root");
  }
  EXPECT_TRUE(childrenNamed("fake_editor").empty());

  // Built by a harness: the page runs and talks to the host before it is embedded anywhere.
  tarnu::BridgedWebView* page = tarnuCreateBridgedWebView(host, kRoot.c_str(), {0, 0, 800, 600});
  ASSERT_TRUE(page);
  EXPECT_EQ(rig.newest().kind, DiagnosticLifecycleKind::EditorOpened);
  EXPECT_TRUE(waitFor(
      [&] {
        g_main_context_iteration(nullptr, FALSE);
        return rig.ctl->hasSentHello();
      },
      5000));
  // Detached without a host, the host keeps its sink, which now drops what it gets.
  tarnuDetachBridgedWebView(page, nullptr);
  EXPECT_FALSE(rig.heard(DiagnosticLifecycleKind::EditorClosed));
  rig.ctl->sendToUi("{}");
  EXPECT_TRUE(noFakeLeft());
  tarnuDetachBridgedWebView(nullptr, host);
  EXPECT_EQ(rig.newest().kind, DiagnosticLifecycleKind::EditorClosed);
}

}  // namespace
