// The plug view hosting the bridged web view: X11 embedding on Linux, size limits, and its own
// 1/30 s cadence timer while attached.
#include "editor/web_view_plug_view.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "editor/bridged_web_view.h"
#include "editor/editor_size.h"
#include "editor/ui_root.h"
#include "platform/repeating_timer.h"
#include "platform/web_view.h"
#include "public.sdk/source/common/pluginview.h"

namespace tarnu {

namespace {

using namespace Steinberg;

// The plug-in's own UI folder; this function's address names the plug-in's image.
std::string pluginUiRoot() {
    return tarnuUiRootForImageAddress(reinterpret_cast<const void*>(&pluginUiRoot));
}

class WebViewPlugView : public CPluginView {
public:
    WebViewPlugView(BridgeHost* owner, std::string root, const ViewRect& initial,
                    TarnuCadenceCallback tickCallback, void* tickCallbackUser)
        : CPluginView(&initial), controller(owner), rootPath(std::move(root)), tick(tickCallback),
          tickUser(tickCallbackUser) {}

    ~WebViewPlugView() override {
        stopTimer();
        detachWebView();
    }

    tresult PLUGIN_API isPlatformTypeSupported(FIDString type) override {
        return isOurPlatform(type) ? kResultTrue : kResultFalse;
    }

    tresult PLUGIN_API attached(void* parent, FIDString type) override {
        if (!isOurPlatform(type) || !parent)
            return kResultFalse;
        detachWebView();  // attached twice without removed in between
        platform::WebViewFrame frame;
        frame.width = rect.getWidth();
        frame.height = rect.getHeight();
        webView = tarnuCreateBridgedWebView(bridgeHost(), rootPath.c_str(), frame);
        if (!webView)
            return kResultFalse;
        if (!platform::embedWebView(webView, reinterpret_cast<std::uintptr_t>(parent))) {
            detachWebView();
            return kResultFalse;
        }
        stopTimer();
        if (controller && tick)
            cadenceTimer = platform::startRepeatingTimer(plugFrame, &onTimer, this, 1.0 / 30.0);
        return CPluginView::attached(parent, type);
    }

    tresult PLUGIN_API removed() override {
        stopTimer();
        detachWebView();
        return CPluginView::removed();
    }

    tresult PLUGIN_API onSize(ViewRect* newSize) override {
        if (!newSize)
            return kResultFalse;
        clampEditorRect(*newSize);
        const tresult result = CPluginView::onSize(newSize);
        if (webView)
            platform::resizeWebView(webView, newSize->getWidth(), newSize->getHeight());
        return result;
    }

    tresult PLUGIN_API canResize() override { return kResultTrue; }

    tresult PLUGIN_API checkSizeConstraint(ViewRect* candidate) override {
        if (!candidate)
            return kInvalidArgument;
        clampEditorRect(*candidate);
        return kResultTrue;
    }

private:
    static bool isOurPlatform(FIDString type) {
        return type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0;
    }

    // Ticks the controller as its own clock does, and keeps the web view's events moving in
    // hosts that do not run a GLib loop.
    static void onTimer(void* user) {
        auto* view = static_cast<WebViewPlugView*>(user);
        view->tick(view->tickUser);
        platform::pumpWebViewEvents();
    }

    BridgeHost* bridgeHost() const { return controller; }

    void stopTimer() {
        platform::stopRepeatingTimer(cadenceTimer);
        cadenceTimer = nullptr;
    }

    // Only a view that was attached detaches: an unattached one must not clear a sink that
    // someone else installed, nor report a close that never followed an open.
    void detachWebView() {
        if (!webView)
            return;
        tarnuDetachBridgedWebView(webView, bridgeHost());
        webView = nullptr;
    }

    BridgeHost* controller;  // not counted: the controller outlives its views
    std::string rootPath;
    TarnuCadenceCallback tick;
    void* tickUser;
    platform::WebView* webView = nullptr;
    platform::RepeatingTimer* cadenceTimer = nullptr;
};

} // namespace

IPlugView* createWebViewEditor(BridgeHost* controller, const char* uiRoot,
                               TarnuCadenceCallback tick, void* tickUser) {
    const std::string root = uiRoot ? std::string(uiRoot) : pluginUiRoot();
    if (controller && !root.empty()) {
        const ViewRect rect(0, 0, kEditorDefaultWidth, kEditorDefaultHeight);
        return new WebViewPlugView(controller, root, rect, tick, tickUser);
    }
    std::fprintf(stderr, "tarnu-plugin-shell: no UI bundle found; editor disabled\n");
    if (controller)
        controller->onEditorError("no ui bundle in plugin");
    return nullptr;
}

} // namespace tarnu
