// The shipped page in a real WebKitGTK web view, embedded into an X11 window of an Xvfb server:
// it loads over the private scheme, says ready, builds its controls from the hello, sends a
// switch edit bracketed by begin and end, and follows the controller's parameter changes.
// Skips when no X server can be had.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "controller_rig.h"
#include "editor/web_view_plug_view.h"
#include "platform/web_view_backend.h"

// Last, and its clashing macros gone: Xlib defines None, Bool and friends.
#include <X11/Xlib.h>
#undef None
#undef Bool
#undef Status
#undef True
#undef False

namespace {

using namespace Steinberg;
using Steinberg::Vst::ParamID;
using tarnu::host::HandlerCall;

// One try at an Xvfb of our own; false when the server did not come up (two servers starting at once may race for
// the same display number).
bool startXvfb() {
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 2);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
               "-nolisten", "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char number[16] = {};
    const ssize_t n = pid > 0 ? read(fds[0], number, sizeof number - 1) : -1;
    close(fds[0]);
    if (n <= 0)
        return false;
    setenv("DISPLAY", (":" + std::string(number, std::strcspn(number, "\n"))).c_str(), 1);
    return true;
}

// An Xvfb when the environment has no display, one per process: GTK keeps its first display for
// good. It ends with this process.
void ensureXServer() {
    static bool started = false;
    if (started)
        return;
    started = true;
    if (const char* display = std::getenv("DISPLAY"); display && display[0])
        return;
    for (int attempt = 0; attempt < 3 && !startXvfb(); ++attempt)
        usleep(200000);
}

// Runs the main loop until `done` or the time is up.
bool runUntil(const std::function<bool()>& done, int milliseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        tarnu::platform::pumpWebViewEvents();
        g_usleep(2000);
    }
    return true;
}

bool sawEdit(const std::vector<HandlerCall>& calls, HandlerCall::Kind kind, ParamID id) {
    for (const HandlerCall& c : calls)
        if (c.kind == kind && c.id == id)
            return true;
    return false;
}

double performedValue(const std::vector<HandlerCall>& calls, ParamID id) {
    double value = -1;
    for (const HandlerCall& c : calls)
        if (c.kind == HandlerCall::kPerformEdit && c.id == id)
            value = c.value;
    return value;
}

TEST(EditorPage, RunsInWebKitGtkAgainstTheController) {
    ensureXServer();
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        GTEST_SKIP() << "no X display";
    const Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1120,
                                              760, 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, 0);

    tarnu::platform::setWebViewLibraryPath(TARNU_WEBVIEW_GTK_LIBRARY);
    controller_test::Rig rig;
    rig.open(true, true, false);
    auto tick = [](void* user) { static_cast<tarnu::TarnuController*>(user)->tickCadence(); };
    IPtr<IPlugView> view = owned(tarnu::createWebViewEditor(rig.ctl, TARNU_UI_FOLDER, tick, rig.ctl));
    ASSERT_TRUE(view);
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID),
              kResultOk);

    // index.html, its styles and scripts came over the scheme, and the page said ready.
    ASSERT_TRUE(runUntil([&] { return rig.ctl->hasSentHello(); }, 20000)) << "no tarnu.ready";

    // The page is in the host's window and shown: an XEmbed socket would map it, a plain
    // window does not.
    Window root = 0, up = 0, *children = nullptr;
    unsigned int count = 0;
    ASSERT_NE(XQueryTree(display, parent, &root, &up, &children, &count), 0);
    ASSERT_EQ(count, 1u);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, children[0], &attributes);
    EXPECT_EQ(attributes.map_state, IsViewable);
    EXPECT_EQ(attributes.width, 1120);
    EXPECT_EQ(attributes.height, 760);
    XFree(children);

    // Click the reverb switch; the delivery script runs any expression, so the test plays the
    // user through it.
    rig.ctl->sendToUi(
        "(document.querySelector('[data-path=\"verb.on\"] button').click(), {})");
    ASSERT_TRUE(runUntil([&] { return sawEdit(rig.handler.calls(), HandlerCall::kEndEdit, 17); },
                         5000));
    EXPECT_TRUE(sawEdit(rig.handler.calls(), HandlerCall::kBeginEdit, 17));
    EXPECT_EQ(performedValue(rig.handler.calls(), 17), 1.0);
    EXPECT_EQ(rig.ctl->getParamNormalized(17), 1.0);

    // An automation change reaches the slider: the page reports the slider back as a dry edit.
    rig.ctl->setParamNormalized(13, 0.25);
    rig.ctl->sendToUi(
        "(window.tarnuHost.postMessage({type: 'tarnu.setParam', path: 'mix.dry', value: "
        "Number(document.querySelector('[data-path=\"mix.wet\"] input').value)}), {})");
    ASSERT_TRUE(runUntil([&] { return performedValue(rig.handler.calls(), 12) >= 0; }, 5000));
    EXPECT_DOUBLE_EQ(performedValue(rig.handler.calls(), 12), 0.25);

    // A body that is not a string is dropped before the controller.
    const std::uint32_t events = rig.ctl->lifecycle().count();
    testing::internal::CaptureStderr();
    rig.ctl->sendToUi("(window.webkit.messageHandlers.tarnu.postMessage(5), {})");
    runUntil([] { return false; }, 300);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(rig.ctl->lifecycle().count(), events);

    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(rig.newest().kind, tarnu::DiagnosticLifecycleKind::EditorClosed);

    // Hosts may destroy their window before removing the view: the X errors that follow on the
    // editor's windows must not end the process.
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID),
              kResultOk);
    runUntil([] { return false; }, 200);
    XDestroyWindow(display, parent);
    XSync(display, 0);
    runUntil([] { return false; }, 200);
    EXPECT_EQ(view->removed(), kResultOk);
    runUntil([] { return false; }, 200);
    EXPECT_EQ(rig.newest().kind, tarnu::DiagnosticLifecycleKind::EditorClosed);
    view = nullptr;
    XCloseDisplay(display);
}

// GTK 3 aborts a process that holds GTK 2 (Ardour is one): the editor must refuse there, not
// take the host down.
TEST(EditorPage, GtkTwoHostGetsNoWebViewAndKeepsRunning) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ensureXServer();
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    // Looked for, not loaded: GTK 2 in this process would refuse every later web view.
    if (access("/usr/lib/x86_64-linux-gnu/libgtk-x11-2.0.so.0", R_OK) != 0)
        GTEST_SKIP() << "GTK 2 is not installed";
    EXPECT_EXIT(
        {
            alarm(20);  // mixed toolkits hang rather than fail
            if (!dlopen("libgtk-x11-2.0.so.0", RTLD_NOW | RTLD_GLOBAL))
                std::_Exit(3);
            tarnu::platform::setWebViewLibraryPath(TARNU_WEBVIEW_GTK_LIBRARY);
            tarnu::platform::WebViewSetup setup;
            tarnu::platform::WebView* view = tarnu::platform::createWebView({0, 0, 800, 600}, setup);
            std::_Exit(view ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
