// The plug view: starts the editor process at attach and hands it the host's X window, passes
// on sizes and the content scale, and runs its own 1/30 s timer while attached.
#include "editor/web_view_plug_view.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "editor/bridged_web_view.h"
#include "editor/editor_program.h"
#include "editor/editor_size.h"
#include "editor/ui_root.h"
#include "platform/repeating_timer.h"
#include "platform/window_system.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "public.sdk/source/common/pluginview.h"

namespace tarnu {

namespace {

using namespace Steinberg;

// The plug-in's own UI folder; this function's address names the plug-in's image.
std::string pluginUiRoot() {
  return tarnuUiRootForImageAddress(reinterpret_cast<const void*>(&pluginUiRoot));
}

class WebViewPlugView : public CPluginView, public IPlugViewContentScaleSupport {
 public:
  WebViewPlugView(BridgeHost* owner, std::string root, const ViewRect& initial,
                  TarnuCadenceCallback tickCallback, void* tickCallbackUser)
      : CPluginView(&initial),
        host(owner),
        rootPath(std::move(root)),
        tick(tickCallback),
        tickUser(tickCallbackUser) {}

  ~WebViewPlugView() override {
    stopTimer();
    detachWebView();
  }

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
    QUERY_INTERFACE(iid, obj, IPlugViewContentScaleSupport::iid, IPlugViewContentScaleSupport)
    return CPluginView::queryInterface(iid, obj);
  }
  uint32 PLUGIN_API addRef() override { return CPluginView::addRef(); }
  uint32 PLUGIN_API release() override { return CPluginView::release(); }

  // Asked again each time: the display or the program may have gone since the view was made.
  tresult PLUGIN_API isPlatformTypeSupported(FIDString type) override try {
    return isOurPlatform(type) && editorUnavailableReason().empty() ? kResultTrue : kResultFalse;
  } catch (...) {
    return kResultFalse;
  }

  // Returns as soon as the process is started; the page loads while the host goes on.
  tresult PLUGIN_API attached(void* parent, FIDString type) override try {
    if (!isOurPlatform(type) || !parent) return kResultFalse;
    const std::string unavailable = editorUnavailableReason();
    if (!unavailable.empty()) {
      host->onEditorError(unavailable.c_str());
      return kResultFalse;
    }
    detachWebView();  // attached twice without removed in between
    WebViewFrame frame;
    frame.width = rect.getWidth();
    frame.height = rect.getHeight();
    webView = createBridgedWebView(host, rootPath.c_str(), frame, scale);
    if (!webView) return kResultFalse;
    embedBridgedWebView(webView, reinterpret_cast<std::uintptr_t>(parent));
    watchBridgedWebView(webView, plugFrame);
    stopTimer();
    cadenceTimer = platform::startRepeatingTimer(plugFrame, &onTimer, this, 1.0 / 30.0);
    return CPluginView::attached(parent, type);
  } catch (...) {
    // Nothing half made stays behind, and nothing leaves this handler either.
    try {
      stopTimer();
      detachWebView();
    } catch (...) {
    }
    return kResultFalse;
  }

  tresult PLUGIN_API removed() override try {
    stopTimer();
    detachWebView();
    return CPluginView::removed();
  } catch (...) {
    return kResultFalse;
  }

  tresult PLUGIN_API onSize(ViewRect* newSize) override try {
    if (!newSize) return kResultFalse;
    clampEditorRect(*newSize, scale);
    const tresult result = CPluginView::onSize(newSize);
    resizeBridgedWebView(webView, newSize->getWidth(), newSize->getHeight());
    return result;
  } catch (...) {
    return kResultFalse;
  }

  tresult PLUGIN_API canResize() override { return kResultTrue; }

  tresult PLUGIN_API checkSizeConstraint(ViewRect* candidate) override {
    if (!candidate) return kInvalidArgument;
    clampEditorRect(*candidate, scale);
    return kResultTrue;
  }

  // The host's rectangles are in device pixels: the page keeps its logical size and is drawn
  // `factor` times as large.
  tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override try {
    if (!(factor >= 0.25f && factor <= 8.0f)) return kInvalidArgument;
    if (factor == scale) return kResultTrue;
    const double ratio = factor / scale;
    ViewRect wanted(rect.left, rect.top,
                    rect.left + static_cast<int32>(std::lround(rect.getWidth() * ratio)),
                    rect.top + static_cast<int32>(std::lround(rect.getHeight() * ratio)));
    scale = factor;
    clampEditorRect(wanted, scale);
    scaleBridgedWebView(webView, scale);
    // An attached view asks the host for the new size; the host answers with onSize.
    if (!isAttached() || !plugFrame || plugFrame->resizeView(this, &wanted) != kResultTrue) {
      rect = wanted;
      resizeBridgedWebView(webView, rect.getWidth(), rect.getHeight());
    }
    return kResultTrue;
  } catch (...) {
    return kResultFalse;
  }

 private:
  static bool isOurPlatform(FIDString type) {
    return type && std::strcmp(type, platform::hostWindowType()) == 0;
  }

  // Ticks the controller as its own clock does (the editor's socket has a timer of its own).
  static void onTimer(void* user) {
    auto* view = static_cast<WebViewPlugView*>(user);
    if (view->tick) view->tick(view->tickUser);
  }

  void stopTimer() {
    platform::stopRepeatingTimer(cadenceTimer);
    cadenceTimer = nullptr;
  }

  // Only a view that was attached detaches: an unattached one must not clear a sink that
  // someone else installed, nor report a close that never followed an open.
  void detachWebView() {
    if (!webView) return;
    tarnuDetachBridgedWebView(webView, host);
    webView = nullptr;
  }

  BridgeHost* host;  // not counted: the controller outlives its views
  std::string rootPath;
  TarnuCadenceCallback tick;
  void* tickUser;
  double scale = 1.0;
  BridgedWebView* webView = nullptr;
  platform::RepeatingTimer* cadenceTimer = nullptr;
};

}  // namespace

IPlugView* createWebViewEditor(BridgeHost* host, const char* uiRoot, TarnuCadenceCallback tick,
                               void* tickUser) {
  const std::string root = uiRoot ? std::string(uiRoot) : pluginUiRoot();
  if (!host || root.empty()) {
    std::fprintf(stderr, "tarnu-plugin-shell: no UI bundle found; editor disabled\n");
    if (host) host->onEditorError("no ui bundle in plugin");
    return nullptr;
  }
  const std::string unavailable = editorUnavailableReason();
  if (!unavailable.empty()) {
    std::fprintf(stderr, "tarnu-plugin-shell: %s; editor disabled\n", unavailable.c_str());
    host->onEditorError(unavailable.c_str());
    return nullptr;
  }
  const ViewRect rect(0, 0, kEditorDefaultWidth, kEditorDefaultHeight);
  return new WebViewPlugView(host, root, rect, tick, tickUser);
}

}  // namespace tarnu
