// Builds and detaches the bridged web view over an editor process.
#include "editor/bridged_web_view.h"

#include <cmath>
#include <memory>
#include <string>

#include "editor/editor_process.h"
#include "editor/editor_program.h"

struct tarnu::BridgedWebView {
  std::shared_ptr<EditorProcess> process;
};

namespace tarnu {

namespace {

int devicePixels(double extent) {
  if (!(extent >= 1)) return 1;
  return extent > 32767 ? 32767 : static_cast<int>(std::lround(extent));
}

}  // namespace

BridgedWebView* createBridgedWebView(BridgeHost* host, const char* rootPath, WebViewFrame frame,
                                     double scale) {
  if (!host) return nullptr;
  // An empty root would let "/" + any path pass the containment check.
  if (!rootPath || !rootPath[0]) {
    host->onEditorError("no ui root");
    return nullptr;
  }
  EditorProcess::Start how;
  how.program = editorProgramPath();
  how.root = rootPath;
  how.width = devicePixels(frame.width);
  how.height = devicePixels(frame.height);
  how.scale = scale;
  std::string reason = how.program.empty() ? "no editor program in plugin" : "";
  std::shared_ptr<EditorProcess> process =
      how.program.empty() ? nullptr : EditorProcess::start(host, how, reason);
  if (!process) {
    host->onEditorError(reason.c_str());
    return nullptr;
  }
  // The sink's own reference: a sink left behind never points at a freed process, and one
  // that outlives the process's end drops what it is given.
  std::shared_ptr<EditorProcess> forSink = process;
  host->setBridgeSink([forSink](const std::string& json) { forSink->deliver(json); });
  host->onEditorOpened();
  return new BridgedWebView{std::move(process)};
}

void embedBridgedWebView(BridgedWebView* view, std::uintptr_t parentWindow) {
  if (view) view->process->embed(parentWindow);
}

void resizeBridgedWebView(BridgedWebView* view, int width, int height) {
  if (view) view->process->resize(width, height);
}

void scaleBridgedWebView(BridgedWebView* view, double factor) {
  if (view) view->process->setScale(factor);
}

void watchBridgedWebView(BridgedWebView* view, Steinberg::FUnknown* plugFrame) {
  if (view) view->process->watch(plugFrame);
}

}  // namespace tarnu

tarnu::BridgedWebView* tarnuCreateBridgedWebView(tarnu::BridgeHost* host, const char* rootPath,
                                                 tarnu::WebViewFrame frame) try {
  tarnu::BridgedWebView* view = tarnu::createBridgedWebView(host, rootPath, frame, 1.0);
  tarnu::watchBridgedWebView(view, nullptr);
  return view;
} catch (...) {
  return nullptr;
}

void tarnuDetachBridgedWebView(tarnu::BridgedWebView* webView, tarnu::BridgeHost* host) try {
  if (host) {
    host->onEditorClosed();
    host->setBridgeSink({});
  }
  if (webView) {
    webView->process->close();
    delete webView;
  }
} catch (...) {
}
