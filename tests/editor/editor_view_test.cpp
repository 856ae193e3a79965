// The editor as the controller and a host see it: createView with and without a UI folder, the
// plug view's platform type, sizes and attach/detach, and the bridge between page and controller
// over a recording web view library.
#include <dlfcn.h>

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "controller_rig.h"
#include "editor/bridge_script.h"
#include "editor/bridged_web_view.h"
#include "editor/ui_origin.h"
#include "editor/web_view_plug_view.h"
#include "fake_web_view.h"
#include "platform/web_view_backend.h"

namespace {

using namespace Steinberg;
using controller_test::Rig;
using tarnu::DiagnosticLifecycleKind;
using tarnu::platform::WebView;

const std::string kRoot = std::string(TARNU_EDITOR_FIXTURES) + "/Look.vst3/Contents/Resources/ui";
const std::string kFakeLibrary = TARNU_FAKE_WEB_VIEW_LIBRARY;
const std::string kDeliverPrefix = "window.tarnuHost && window.tarnuHost._deliver(";

FakeWebViews& fake() {
    static FakeWebViews* views = [] {
        tarnu::platform::setWebViewLibraryPath(kFakeLibrary);
        void* handle = dlopen(kFakeLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto fn = handle ? reinterpret_cast<FakeWebViewsFn>(dlsym(handle, "fakeWebViews")) : nullptr;
        return fn ? fn() : nullptr;
    }();
    if (!views)
        ADD_FAILURE() << "fake web view library not loaded: " << kFakeLibrary;
    static FakeWebViews none;
    return views ? *views : none;
}

// A rig whose page side is the web view, not a recorder.
struct EditorRig : Rig {
    EditorRig() {
        fake().refuse = false;
        open(true, true, false);
    }
    IPtr<IPlugView> view() {
        return owned(tarnu::createWebViewEditor(ctl, kRoot.c_str(), &tickController, ctl));
    }
    static void tickController(void* user) {
        static_cast<tarnu::TarnuController*>(user)->tickCadence();
    }
    std::string newestReason() const {
        const auto* reason = controller_test::field(newest(), "reason");
        return reason ? reason->text : "";
    }
};

void* const kParent = reinterpret_cast<void*>(std::uintptr_t{0x4c00001});

TEST(EditorCreateView, WithoutUiFolderGivesNoViewAndSaysWhy) {
    EditorRig rig;
    // This test binary sits in no bundle, so the plug-in's own folder is missing.
    testing::internal::CaptureStderr();
    EXPECT_EQ(rig.ctl->createView("editor"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tarnu-plugin-shell: no UI bundle found; editor disabled\n");
    EXPECT_EQ(rig.newest().kind, DiagnosticLifecycleKind::EditorError);
    EXPECT_EQ(rig.newestReason(), "no ui bundle in plugin");

    // Other names, and no name, are no editor and no complaint.
    const std::uint32_t events = rig.ctl->lifecycle().count();
    testing::internal::CaptureStderr();
    EXPECT_EQ(rig.ctl->createView("Editor"), nullptr);
    EXPECT_EQ(rig.ctl->createView(nullptr), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(rig.ctl->lifecycle().count(), events);

    // A given folder but no controller: the line, and nobody to tell.
    testing::internal::CaptureStderr();
    EXPECT_EQ(tarnu::createWebViewEditor(nullptr, kRoot.c_str(), nullptr, nullptr), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tarnu-plugin-shell: no UI bundle found; editor disabled\n");
}

TEST(EditorPlugView, PlatformTypeAndSizes) {
    EditorRig rig;
    IPtr<IPlugView> view = rig.view();
    ASSERT_TRUE(view);

    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
    for (FIDString other : {kPlatformTypeNSView, kPlatformTypeHWND, "x11embedwindowid", ""})
        EXPECT_EQ(view->isPlatformTypeSupported(other), kResultFalse) << other;
    EXPECT_EQ(view->isPlatformTypeSupported(nullptr), kResultFalse);

    ViewRect size;
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), 1120);
    EXPECT_EQ(size.getHeight(), 760);
    EXPECT_EQ(view->canResize(), kResultTrue);

    struct Case {
        ViewRect in;
        ViewRect out;
    };
    const Case cases[] = {
        {{0, 0, 100, 100}, {0, 0, 720, 520}},
        {{0, 0, 5000, 5000}, {0, 0, 1600, 1100}},
        {{0, 0, 800, 600}, {0, 0, 800, 600}},
        {{30, 40, 130, 140}, {30, 40, 750, 560}},       // left and top stay
        {{10, 10, 10 + 720, 10 + 1100}, {10, 10, 730, 1110}},  // limits are inclusive
        {{50, 50, 0, 0}, {50, 50, 770, 570}},          // inverted
    };
    for (const Case& c : cases) {
        ViewRect r = c.in;
        EXPECT_EQ(view->checkSizeConstraint(&r), kResultTrue);
        EXPECT_EQ(r.left, c.out.left);
        EXPECT_EQ(r.top, c.out.top);
        EXPECT_EQ(r.right, c.out.right);
        EXPECT_EQ(r.bottom, c.out.bottom);
    }
    EXPECT_EQ(view->checkSizeConstraint(nullptr), kInvalidArgument);
    EXPECT_EQ(view->onSize(nullptr), kResultFalse);

    ViewRect huge(0, 0, 4000, 90);
    EXPECT_EQ(view->onSize(&huge), kResultOk);
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), 1600);
    EXPECT_EQ(size.getHeight(), 520);
}

TEST(EditorPlugView, AttachRefusesOtherPlatformsAndNoParent) {
    EditorRig rig;
    IPtr<IPlugView> view = rig.view();
    const std::size_t before = fake().made.size();
    EXPECT_EQ(view->attached(kParent, kPlatformTypeNSView), kResultFalse);
    EXPECT_EQ(view->attached(kParent, nullptr), kResultFalse);
    EXPECT_EQ(view->attached(nullptr, kPlatformTypeX11EmbedWindowID), kResultFalse);
    EXPECT_EQ(fake().made.size(), before);
    // A view that was never attached reports no close when it goes.
    view = nullptr;
    EXPECT_NE(rig.newest().kind, DiagnosticLifecycleKind::EditorClosed);
}

TEST(EditorPlugView, AttachBridgesPageAndControllerUntilRemoved) {
    EditorRig rig;
    IPtr<IPlugView> view = rig.view();
    ASSERT_EQ(view->attached(kParent, kPlatformTypeX11EmbedWindowID), kResultOk);
    ASSERT_FALSE(fake().made.empty());
    WebView* web = fake().made.back();

    EXPECT_EQ(web->parent, reinterpret_cast<std::uintptr_t>(kParent));
    EXPECT_EQ(web->frame.x, 0);
    EXPECT_EQ(web->frame.y, 0);
    EXPECT_EQ(web->frame.width, 1120);
    EXPECT_EQ(web->frame.height, 760);
    EXPECT_EQ(web->setup.documentStartScript, tarnu::kBridgeScript);
    EXPECT_EQ(web->setup.messageHandlerName, "tarnu");
    EXPECT_EQ(web->setup.scheme, "tarnu-ui");
    EXPECT_EQ(web->url, tarnu::uiPageUrl(kRoot));
    EXPECT_EQ(web->refs, 2);  // the view's and the sink's
    EXPECT_EQ(rig.newest().kind, DiagnosticLifecycleKind::EditorOpened);

    // The scheme serves the folder the view was made for.
    const tarnu::platform::WebViewSchemeReply page = web->setup.onSchemeRequest(web->url);
    EXPECT_TRUE(page.found);
    EXPECT_EQ(page.mimeType, "text/html");
    EXPECT_FALSE(web->setup.onSchemeRequest("tarnu-ui://h/../ui2/secret.txt").found);

    // The page says ready; the hello comes back as a delivery script.
    web->setup.onMessage(R"({"type":"tarnu.ready"})");
    ASSERT_EQ(web->scripts.size(), 1u);
    EXPECT_EQ(web->scripts[0].rfind(kDeliverPrefix + R"({"type":"tarnu.hello",)", 0), 0u);
    EXPECT_EQ(web->scripts[0].substr(web->scripts[0].size() - 3), "});");

    rig.ctl->sendToUi(R"({"a":"é"})");
    EXPECT_EQ(web->scripts.back(), kDeliverPrefix + R"({"a":"é"});)");
    rig.ctl->sendToUi("{\"a\":\"\xff\"}");  // not UTF-8: dropped
    EXPECT_EQ(web->scripts.size(), 2u);

    // Host resizes reach the web view, held to the limits.
    ViewRect r(0, 0, 900, 300);
    EXPECT_EQ(view->onSize(&r), kResultOk);
    EXPECT_EQ(web->width, 900);
    EXPECT_EQ(web->height, 520);

    // The view's own timer ticks while attached and keeps the toolkit's events moving.
    const int pumpsBefore = fake().pumps;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (fake().pumps == pumpsBefore && std::chrono::steady_clock::now() < until)
        g_main_context_iteration(nullptr, FALSE);
    EXPECT_GT(fake().pumps, pumpsBefore);

    ASSERT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(rig.newest().kind, DiagnosticLifecycleKind::EditorClosed);
    EXPECT_EQ(web->removedHandlers, std::vector<std::string>{"tarnu"});
    EXPECT_EQ(web->parent, 0u);
    EXPECT_TRUE(web->released);
    rig.ctl->handleBridgeMessage(R"({"type":"tarnu.ready"})", 22);
    EXPECT_EQ(web->scripts.size(), 2u);

    const int pumpsAfter = fake().pumps;
    const auto later = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (std::chrono::steady_clock::now() < later)
        g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(fake().pumps, pumpsAfter);

    // Attached again, it builds a new web view.
    ASSERT_EQ(view->attached(kParent, kPlatformTypeX11EmbedWindowID), kResultOk);
    EXPECT_NE(fake().made.back(), web);
    view = nullptr;  // the destructor detaches too
    EXPECT_TRUE(fake().made.back()->released);
    EXPECT_EQ(rig.newest().kind, DiagnosticLifecycleKind::EditorClosed);
}

TEST(EditorPlugView, AttachFailsWhenNoWebViewCanBeMade) {
    EditorRig rig;
    IPtr<IPlugView> view = rig.view();
    fake().refuse = true;
    EXPECT_EQ(view->attached(kParent, kPlatformTypeX11EmbedWindowID), kResultFalse);
    fake().refuse = false;
    EXPECT_EQ(rig.newest().kind, DiagnosticLifecycleKind::EditorError);
    EXPECT_EQ(rig.newestReason(), "webview allocation failed");
}

TEST(BridgedWebView, RefusalsAndDetachWithoutHost) {
    EditorRig rig;
    tarnu::BridgeHost* host = rig.ctl;
    const std::size_t before = fake().made.size();
    EXPECT_EQ(tarnuCreateBridgedWebView(nullptr, kRoot.c_str(), {}), nullptr);
    for (const char* root : {static_cast<const char*>(nullptr), ""}) {
        EXPECT_EQ(tarnuCreateBridgedWebView(host, root, {}), nullptr);
        EXPECT_EQ(rig.newestReason(), "no ui root");
    }
    EXPECT_EQ(fake().made.size(), before);

    // Two views of one root load one URL.
    WebView* first = tarnuCreateBridgedWebView(host, kRoot.c_str(), {0, 0, 800, 600});
    WebView* second = tarnuCreateBridgedWebView(host, kRoot.c_str(), {0, 0, 800, 600});
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->url, second->url);
    // The second's sink replaced the first's, and with it the first's extra reference.
    EXPECT_EQ(first->refs, 1);

    // Detached without a host, the view's sink stays and keeps the view alive, never dangling.
    tarnuDetachBridgedWebView(second, nullptr);
    EXPECT_FALSE(second->released);
    EXPECT_EQ(second->removedHandlers, std::vector<std::string>{"tarnu"});
    rig.ctl->sendToUi("{}");
    EXPECT_EQ(second->scripts.size(), 1u);
    tarnuDetachBridgedWebView(first, host);  // clears the sink: the second view goes
    EXPECT_TRUE(first->released);
    EXPECT_TRUE(second->released);
    tarnuDetachBridgedWebView(nullptr, nullptr);
}

TEST(BridgeScript, IsTheOneLineInstaller) {
    const std::string script = tarnu::kBridgeScript;
    EXPECT_EQ(script.size(), 459u);
    EXPECT_EQ(script.find('\n'), std::string::npos);
    EXPECT_EQ(script.rfind("(function () {  if (window.tarnuHost) { return; }", 0), 0u);
    EXPECT_NE(script.find("window.webkit.messageHandlers.tarnu.postMessage(JSON.stringify(message))"),
              std::string::npos);
    EXPECT_EQ(script.substr(script.size() - 5), "})();");
    EXPECT_EQ(*tarnu::bridgeDeliveryScript("[1]"), kDeliverPrefix + "[1]);");
    EXPECT_FALSE(tarnu::bridgeDeliveryScript("\"\xed\xa0\x80\"").has_value());  // a surrogate
    EXPECT_FALSE(tarnu::bridgeDeliveryScript("\"\xc0\xaf\"").has_value());      // overlong
}

} // namespace
