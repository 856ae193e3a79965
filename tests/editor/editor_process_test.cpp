// The real editor process under an X server (an Xvfb of its own when there is no display),
// against the real controller through our host library: in a plain X11 window and in a GTK 2
// program's window; the page loads and says ready, a drag on a knob and keys reach performEdit,
// keyboard focus comes and goes with clicks, sizes follow both ways, scale 2 keeps the page's
// logical size, a killed process is reported and a reopen works, and closing leaves no process.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "editor/bridged_web_view.h"
#include "editor/editor_program.h"
#include "editor/editor_program_check.h"
#include "editor/web_view_plug_view.h"
#include "editor_support.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

// Last, and its clashing macros gone: Xlib defines None, Bool and friends.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#undef None
#undef Bool
#undef Status
#undef True
#undef False

namespace {

using namespace Steinberg;
using editor_test::childrenNamed;
using editor_test::sawCall;
using tarnu::DiagnosticLifecycleKind;
using tarnu::host::HandlerCall;
using tarnu::host::PlugFrame;

bool startXvfb() {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(fds[0]);
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 2);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "2560x1600x24", "-nolisten",
           "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  char number[16] = {};
  const ssize_t n = pid > 0 ? read(fds[0], number, sizeof number - 1) : -1;
  close(fds[0]);
  if (n <= 0) return false;
  setenv("DISPLAY", (":" + std::string(number, std::strcspn(number, "\n"))).c_str(), 1);
  return true;
}

// Our own server, so other tests' windows and focus never meet ours; it ends with this process.
Display* xServer() {
  static Display* display = [] {
    Display* opened = nullptr;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
      if (startXvfb()) opened = XOpenDisplay(nullptr);
      if (!opened) usleep(300000);
    }
    // The windows a test looks at are the editor's, which may go between a look and a read:
    // errors are no failure here.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    return opened;
  }();
  return display;
}

// Forwards to the controller and keeps what the page posted, so a test can ask the page.
struct RecordingHost : tarnu::BridgeHost {
  explicit RecordingHost(tarnu::BridgeHost* to) : target(to) {}
  void handleBridgeMessage(const char* data, std::size_t size) override {
    posted.emplace_back(data, size);
    target->handleBridgeMessage(data, size);
  }
  void setBridgeSink(BridgeSink sink) override { target->setBridgeSink(std::move(sink)); }
  void onEditorOpened() override { target->onEditorOpened(); }
  void onEditorClosed() override { target->onEditorClosed(); }
  void onEditorError(const char* reason) override {
    errors.emplace_back(reason ? reason : "");
    target->onEditorError(reason);
  }
  bool sawPosted(const std::string& part) const {
    for (const auto& p : posted)
      if (p.find(part) != std::string::npos) return true;
    return false;
  }
  // The last posted text that holds `part`.
  std::string lastPosted(const std::string& part) const {
    for (auto it = posted.rbegin(); it != posted.rend(); ++it)
      if (it->find(part) != std::string::npos) return *it;
    return "";
  }
  tarnu::BridgeHost* target;
  std::vector<std::string> posted;
  std::vector<std::string> errors;
};

// The page runs any script the sink hands it, so a test can act there: the text closes the
// delivery call, runs `script`, and opens a harmless one again.
std::string pageScript(const std::string& script) { return "0), (" + script + "), (0"; }

double numberAfter(const std::string& text, const std::string& key) {
  const std::size_t at = text.find("\"" + key + "\":");
  return at == std::string::npos ? -1 : std::atof(text.c_str() + at + key.size() + 3);
}

// A process started (directly or not) by `ancestor` whose command name begins `name`, or 0.
pid_t descendantNamed(pid_t ancestor, const std::string& name) {
  const auto all = tarnu::platform::listProcesses();
  std::vector<int> family{ancestor};
  for (std::size_t i = 0; i < family.size(); ++i)
    for (const auto& p : all)
      if (p.parent == family[i]) {
        if (name.compare(0, 15, p.name) == 0) return p.pid;
        family.push_back(p.pid);
      }
  return 0;
}

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
  bool viewable = false;
};

// The one child window of `parent`, the editor's.
Window onlyChild(Display* display, Window parent) {
  Window root = 0, up = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
  const Window child = count == 1 ? children[0] : 0;
  if (children) XFree(children);
  return child;
}

Geometry geometryOf(Display* display, Window window) {
  XWindowAttributes a{};
  Geometry g;
  if (window && XGetWindowAttributes(display, window, &a)) {
    g = {a.x, a.y, a.width, a.height, a.map_state == IsViewable};
  }
  return g;
}

void clickAt(Display* display, int x, int y) {
  XTestFakeMotionEvent(display, -1, x, y, 0);
  XTestFakeButtonEvent(display, 1, 1, 0);
  XTestFakeButtonEvent(display, 1, 0, 0);
  XFlush(display);
}

struct EditorSession {
  EditorSession() : page(rig.ctl) {
    tarnu::setEditorProgramPath(TARNU_EDITOR_PROGRAM);
    rig.open(true, true, false);
    // The program's start-up check is done (and its process gone) before a test counts.
    std::string reason;
    editor_test::waitFor(
        [&] {
          return tarnu::checkEditorProgram(TARNU_EDITOR_PROGRAM, reason) !=
                 tarnu::EditorProgramCheck::kPending;
        },
        5000);
  }
  ~EditorSession() {
    if (view) view->removed();
    tarnu::setEditorProgramPath("");
  }
  void attach(Window parent) {
    view = owned(tarnu::createWebViewEditor(&page, TARNU_UI_FOLDER, nullptr, nullptr));
    ASSERT_TRUE(view);
    view->setFrame(&frame);
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID),
              kResultOk);
    ASSERT_TRUE(frame.runUntil([&] { return rig.ctl->hasSentHello(); }, 20000)) << "no tarnu.ready";
  }
  // Runs `script` in the page, then waits for the page to post something holding `reply`.
  std::string ask(const std::string& script, const std::string& reply) {
    rig.ctl->sendToUi(pageScript(script));
    frame.runUntil([&] { return page.sawPosted(reply); }, 5000);
    const std::string answer = page.lastPosted(reply);
    page.posted.clear();
    return answer;
  }
  controller_test::Rig rig;
  RecordingHost page;
  PlugFrame frame;
  IPtr<IPlugView> view;
};

// The host's window: a top level with a 40-pixel toolbar above the plug's parent.
struct HostWindows {
  explicit HostWindows(Display* d, int width = 1120, int height = 760) : display(d) {
    top = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height + 40, 0, 0,
                              0x303030);
    parent = XCreateSimpleWindow(display, top, 0, 40, width, height, 0, 0, 0);
    XSelectInput(display, top, ButtonPressMask);  // as a toolkit would: the host takes its clicks
    XMapWindow(display, parent);
    XMapWindow(display, top);
    XSync(display, 0);
  }
  ~HostWindows() {
    XDestroyWindow(display, top);
    XSync(display, 0);
  }
  Display* display;
  Window top = 0, parent = 0;
};

TEST(EditorProcess, InAPlainX11Window) {
  Display* display = xServer();
  if (!display) GTEST_SKIP() << "no X server";
  HostWindows host(display);
  EditorSession session;
  session.attach(host.parent);

  // The page's window is in the host's, shown and sized as the view.
  Window editor = 0;
  ASSERT_TRUE(session.frame.runUntil(
      [&] {
        editor = onlyChild(display, host.parent);
        const Geometry g = geometryOf(display, editor);
        return g.viewable && g.width == 1120 && g.height == 760;
      },
      5000));

  // Keyboard focus stays with the host until the user clicks into the page.
  XSetInputFocus(display, host.top, RevertToParent, CurrentTime);
  XSync(display, 0);
  Window focus = 0;
  int revert = 0;

  // A drag on the Wet knob: one gesture, with the value up from 0.5.
  const std::string rect = session.ask(
      "(function(){var r=document.querySelector('[data-path=\"mix.wet\"] .dial').getBoundingClientRect();"
      "window.tarnuHost.postMessage({type:'test.rect',x:r.left+r.width/2,y:r.top+r.height/2});})()",
      "test.rect");
  ASSERT_FALSE(rect.empty());
  const int x = static_cast<int>(numberAfter(rect, "x")),
            y = static_cast<int>(numberAfter(rect, "y")) + 40;
  XTestFakeMotionEvent(display, -1, x, y, 0);
  XTestFakeButtonEvent(display, 1, 1, 0);
  for (int step = 1; step <= 6; ++step) XTestFakeMotionEvent(display, -1, x, y - 10 * step, 0);
  XTestFakeButtonEvent(display, 1, 0, 0);
  XFlush(display);
  auto& calls = session.rig.handler.calls();
  ASSERT_TRUE(
      session.frame.runUntil([&] { return sawCall(calls, HandlerCall::kEndEdit, 13); }, 5000));
  int begins = 0, ends = 0;
  double last = -1;
  for (const HandlerCall& c : calls) {
    begins += c.kind == HandlerCall::kBeginEdit && c.id == 13;
    ends += c.kind == HandlerCall::kEndEdit && c.id == 13;
    if (c.kind == HandlerCall::kPerformEdit && c.id == 13) last = c.value;
  }
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(ends, 1);
  EXPECT_GT(last, 0.6);

  // One notch of a real wheel (as WebKitGTK reports it) is one step of a hundredth.
  const double dragged = session.rig.ctl->getParamNormalized(13);
  XTestFakeMotionEvent(display, -1, x, y, 0);
  XTestFakeButtonEvent(display, 5, 1, 0);  // down, towards the user
  XTestFakeButtonEvent(display, 5, 0, 0);
  XFlush(display);
  ASSERT_TRUE(session.frame.runUntil(
      [&] {
        int n = 0;
        for (const HandlerCall& c : calls) n += c.kind == HandlerCall::kEndEdit && c.id == 13;
        return n == 2;
      },
      5000));
  EXPECT_NEAR(session.rig.ctl->getParamNormalized(13), dragged - 0.01, 1e-9);

  // The click took the keyboard: keys reach the knob wherever the pointer goes.
  ASSERT_TRUE(session.frame.runUntil(
      [&] {
        XGetInputFocus(display, &focus, &revert);
        return focus == editor;
      },
      3000));
  XTestFakeMotionEvent(display, -1, 5, 5, 0);
  const double before = session.rig.ctl->getParamNormalized(13);
  const KeyCode up = XKeysymToKeycode(display, XStringToKeysym("Up"));
  XTestFakeKeyEvent(display, up, 1, 0);
  XTestFakeKeyEvent(display, up, 0, 0);
  XFlush(display);
  EXPECT_TRUE(session.frame.runUntil(
      [&] { return session.rig.ctl->getParamNormalized(13) > before; }, 3000));

  // A click in the host gives it back.
  clickAt(display, 10, 10);
  EXPECT_TRUE(session.frame.runUntil(
      [&] {
        XGetInputFocus(display, &focus, &revert);
        return focus == host.top;
      },
      3000))
      << "focus " << focus << " editor " << editor << " top " << host.top;

  // Sizes both ways: from the view, and following the host window.
  ViewRect smaller(0, 0, 800, 560);
  session.view->onSize(&smaller);
  EXPECT_TRUE(session.frame.runUntil(
      [&] {
        const Geometry g = geometryOf(display, editor);
        return g.width == 800 && g.height == 560;
      },
      5000));
  XResizeWindow(display, host.parent, 1400, 1000);
  XSync(display, 0);
  EXPECT_TRUE(session.frame.runUntil(
      [&] {
        const Geometry g = geometryOf(display, editor);
        return g.width == 1400 && g.height == 1000;
      },
      5000));

  // Scale 2: twice the pixels for the same page: its layout is still 1120 CSS pixels wide.
  ViewRect normal(0, 0, 1120, 760);
  session.view->onSize(&normal);
  XResizeWindow(display, host.parent, 2240, 1520);
  FUnknownPtr<IPlugViewContentScaleSupport> scale(session.view);
  ASSERT_EQ(scale->setContentScaleFactor(2), kResultTrue);
  EXPECT_TRUE(session.frame.runUntil(
      [&] {
        const Geometry g = geometryOf(display, editor);
        return g.width == 2240 && g.height == 1520;
      },
      5000));
  // The page hears of a new size a moment after its window has it.
  std::string layout;
  session.frame.runUntil(
      [&] {
        layout = session.ask(
            "window.tarnuHost.postMessage({type:'test.layout',w:innerWidth,h:innerHeight,"
            "sw:document.documentElement.scrollWidth})",
            "test.layout");
        return std::abs(numberAfter(layout, "w") - 1120) <= 2;
      },
      5000);
  EXPECT_NEAR(numberAfter(layout, "w"), 1120, 2) << layout;
  EXPECT_NEAR(numberAfter(layout, "h"), 760, 2) << layout;
  EXPECT_LE(numberAfter(layout, "sw"), numberAfter(layout, "w") + 1)
      << "page wider than its window";

  // Closed: no process left.
  session.view->removed();
  session.view = nullptr;
  EXPECT_TRUE(
      editor_test::waitFor([] { return childrenNamed("brisquelle-editor").empty(); }, 5000));
}

// From the moment it maps until the page is up, the window shows the page's own colour: never
// the host window's black behind it, never white.
TEST(EditorProcess, FirstFramesAreThePagesColour) {
  Display* display = xServer();
  if (!display) GTEST_SKIP() << "no X server";
  HostWindows host(display);  // its plug parent is black
  EditorSession session;
  session.view =
      owned(tarnu::createWebViewEditor(&session.page, TARNU_UI_FOLDER, nullptr, nullptr));
  ASSERT_TRUE(session.view);
  session.view->setFrame(&session.frame);
  std::vector<unsigned long> seen;
  ASSERT_EQ(
      session.view->attached(reinterpret_cast<void*>(host.parent), kPlatformTypeX11EmbedWindowID),
      kResultOk);
  ASSERT_TRUE(session.frame.runUntil(
      [&] {
        const bool ready =
            session.rig.ctl->hasSentHello();  // before the look: the page is not yet shown
        const Window editor = onlyChild(display, host.parent);
        const Geometry g = geometryOf(display, editor);
        if (g.viewable) {
          for (const auto& at : {std::pair<int, int>{g.width / 2, g.height / 2},
                                 {4, 4},
                                 {g.width - 4, g.height - 4}}) {
            XImage* image =
                XGetImage(display, editor, at.first, at.second, 1, 1, AllPlanes, ZPixmap);
            if (image) {
              seen.push_back(XGetPixel(image, 0, 0) & 0xFFFFFF);
              XDestroyImage(image);
            }
          }
        }
        return ready;
      },
      20000));
  ASSERT_FALSE(seen.empty()) << "never saw the window mapped before the page was ready";
  for (const unsigned long pixel : seen)
    ASSERT_EQ(pixel, 0x14161bu) << std::hex << "saw " << pixel << std::dec << " among "
                                << seen.size() << " looks";
}

// Viewable windows straight under the root that the window manager never sees: pop-ups.
std::vector<Window> popUps(Display* display) {
  std::vector<Window> out;
  Window root = 0, up = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &up, &children, &count)) return out;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(display, children[i], &a) && a.override_redirect &&
        a.map_state == IsViewable)
      out.push_back(children[i]);
  }
  if (children) XFree(children);
  return out;
}

// Opens the Seed list (GTK draws it, not the page; three entries, never cut to the screen),
// measures it and closes it.
int seedListHeight(EditorSession& session, Display* display, int toolbar, double scale) {
  const std::string rect = session.ask(
      "(function(){var r=document.querySelector('[data-path=\"bounce.seed\"] select').getBoundingClientRect();"
      "window.tarnuHost.postMessage({type:'test.rect',x:r.left+r.width/2,y:r.top+r.height/2});})()",
      "test.rect");
  if (rect.empty()) return 0;
  const std::size_t before = popUps(display).size();
  clickAt(display, static_cast<int>(numberAfter(rect, "x") * scale),
          static_cast<int>(numberAfter(rect, "y") * scale) + toolbar);
  // Its size once it has settled: unchanged over several looks.
  int height = 0, same = 0;
  session.frame.runUntil(
      [&] {
        const auto now = popUps(display);
        const int seen = now.size() > before ? geometryOf(display, now.back()).height : 0;
        same = seen > 0 && seen == height ? same + 1 : 0;
        height = seen;
        session.frame.runFor(30);
        return same >= 5;
      },
      5000);
  const KeyCode escape = XKeysymToKeycode(display, XStringToKeysym("Escape"));
  XTestFakeKeyEvent(display, escape, 1, 0);
  XTestFakeKeyEvent(display, escape, 0, 0);
  XFlush(display);
  session.frame.runUntil([&] { return popUps(display).size() == before; }, 5000);
  return height;
}

// At a content scale of 2 GTK's own windows (the lists WebKit opens) are drawn at twice the
// size too, and the page is drawn at two device pixels per CSS pixel; the scale may change while
// the editor is open.
TEST(EditorProcess, NativePopUpsFollowTheContentScale) {
  Display* display = xServer();
  if (!display) GTEST_SKIP() << "no X server";
  HostWindows host(display, 2240, 1520);
  EditorSession session;
  session.view =
      owned(tarnu::createWebViewEditor(&session.page, TARNU_UI_FOLDER, nullptr, nullptr));
  ASSERT_TRUE(session.view);
  FUnknownPtr<IPlugViewContentScaleSupport> scale(session.view);
  ASSERT_EQ(scale->setContentScaleFactor(2), kResultTrue);  // before attach, as hosts do
  session.view->setFrame(&session.frame);
  ASSERT_EQ(
      session.view->attached(reinterpret_cast<void*>(host.parent), kPlatformTypeX11EmbedWindowID),
      kResultOk);
  ASSERT_TRUE(session.frame.runUntil([&] { return session.rig.ctl->hasSentHello(); }, 20000));
  session.frame.runFor(300);  // laid out
  const std::string page = session.ask(
      "window.tarnuHost.postMessage({type:'test.page',w:innerWidth,ratio:devicePixelRatio})",
      "test.page");
  EXPECT_NEAR(numberAfter(page, "w"), 1120, 2) << page;
  EXPECT_EQ(numberAfter(page, "ratio"), 2) << page;
  const int atTwo = seedListHeight(session, display, 40, 2);

  XResizeWindow(display, host.parent, 1120, 760);
  XSync(display, 0);
  ASSERT_EQ(scale->setContentScaleFactor(1), kResultTrue);
  session.frame.runUntil(
      [&] {
        return std::abs(
                   numberAfter(
                       session.ask("window.tarnuHost.postMessage({type:'test.page',w:innerWidth})",
                                   "test.page"),
                       "w") -
                   1120) <= 2;
      },
      5000);
  const int atOne = seedListHeight(session, display, 40, 1);
  ASSERT_GT(atOne, 0);
  EXPECT_NEAR(static_cast<double>(atTwo) / atOne, 2.0, 0.2)
      << atTwo << " at scale 2, " << atOne << " at 1";

  // And back to 2 while open: the page's pixels follow too.
  XResizeWindow(display, host.parent, 2240, 1520);
  XSync(display, 0);
  ASSERT_EQ(scale->setContentScaleFactor(2), kResultTrue);
  std::string again;
  session.frame.runUntil(
      [&] {
        again = session.ask(
            "window.tarnuHost.postMessage({type:'test.page',w:innerWidth,ratio:devicePixelRatio})",
            "test.page");
        return numberAfter(again, "ratio") == 2;
      },
      5000);
  EXPECT_EQ(numberAfter(again, "ratio"), 2) << again;
  EXPECT_NEAR(numberAfter(again, "w"), 1120, 2) << again;
  EXPECT_EQ(seedListHeight(session, display, 40, 2), atTwo);
}

TEST(EditorProcess, StaysOnItsOriginAndOffTheNetwork) {
  Display* display = xServer();
  if (!display) GTEST_SKIP() << "no X server";
  // A server on this machine that the page tries to reach in every way it could.
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 8), 0);
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";

  HostWindows host(display);
  EditorSession session;
  session.attach(host.parent);
  session.rig.ctl->sendToUi(pageScript("fetch('" + url +
                                       "f').catch(function(){}), new Image().src='" + url +
                                       "i', "
                                       "window.open('" +
                                       url + "w'), location.href='" + url + "n'"));
  session.frame.runFor(1500);
  EXPECT_LT(accept(listener, nullptr, nullptr), 0) << "the page reached the network";
  close(listener);
  // Still the page, on its own origin.
  const std::string where = session.ask(
      "window.tarnuHost.postMessage({type:'test.where',href:location.href})", "test.where");
  EXPECT_NE(where.find("tarnu-ui://bundle-"), std::string::npos) << where;
}

TEST(EditorProcess, KilledIsReportedAndReopenWorks) {
  Display* display = xServer();
  if (!display) GTEST_SKIP() << "no X server";
  HostWindows host(display);
  EditorSession session;
  session.attach(host.parent);
  const auto editors = childrenNamed("brisquelle-editor");
  ASSERT_EQ(editors.size(), 1u);

  // The page's content process goes: told, the page comes back with a new hello, and the
  // editor's own end later is told too.
  const pid_t content = descendantNamed(editors[0], "WebKitWebProcess");
  ASSERT_GT(content, 0);
  session.page.posted.clear();
  kill(content, SIGKILL);
  ASSERT_TRUE(session.frame.runUntil([&] { return !session.page.errors.empty(); }, 5000));
  EXPECT_EQ(session.page.errors.back(), "page content process ended");
  EXPECT_TRUE(
      session.frame.runUntil([&] { return session.page.sawPosted("\"tarnu.ready\""); }, 20000));

  kill(editors[0], SIGKILL);
  ASSERT_TRUE(session.frame.runUntil([&] { return session.page.errors.size() == 2; }, 5000));
  EXPECT_EQ(session.page.errors.back(), "editor process ended: killed by signal 9");

  session.view->removed();
  ASSERT_EQ(
      session.view->attached(reinterpret_cast<void*>(host.parent), kPlatformTypeX11EmbedWindowID),
      kResultOk);
  EXPECT_TRUE(session.frame.runUntil([&] { return session.rig.ctl->hasSentHello(); }, 20000));
  session.view->removed();
  session.view = nullptr;
  EXPECT_TRUE(
      editor_test::waitFor([] { return childrenNamed("brisquelle-editor").empty(); }, 5000));
}

TEST(EditorProcess, InAGtk2ProgramsWindowAndGoneWithIt) {
  Display* display = xServer();
  if (!display) GTEST_SKIP() << "no X server";
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t program = fork();
  if (program == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    dup2(out[1], 1);
    close(out[0]);
    execl(TARNU_GTK2_HOST, TARNU_GTK2_HOST, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  char line[64] = {};
  ASSERT_GT(read(out[0], line, sizeof line - 1), 0);
  close(out[0]);
  unsigned long socket = 0, top = 0;
  ASSERT_EQ(std::sscanf(line, "%lu %lu", &socket, &top), 2);

  EditorSession session;
  session.attach(static_cast<Window>(socket));
  Window editor = 0;
  EXPECT_TRUE(session.frame.runUntil(
      [&] {
        editor = onlyChild(display, static_cast<Window>(socket));
        const Geometry g = geometryOf(display, editor);
        return g.viewable && g.width >= 1120 && g.height >= 760;
      },
      5000));

  // The program goes, and its window with it: the editor process ends by itself.
  kill(program, SIGKILL);
  waitpid(program, nullptr, 0);
  EXPECT_TRUE(session.frame.runUntil([&] { return !session.page.errors.empty(); }, 5000));
  session.view->removed();
  session.view = nullptr;
  EXPECT_TRUE(
      editor_test::waitFor([] { return childrenNamed("brisquelle-editor").empty(); }, 5000));
}

}  // namespace
