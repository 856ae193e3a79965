// The bridged web view: the editor page in an editor process of its own, serving the UI folder
// on the private scheme, its messages wired to a bridge host and the host's sink wired to it.
// Exported, so an outside harness can build the same page the editor shows.
#pragma once

#include <cstdint>

#include "editor/bridge_host.h"
#include "pluginterfaces/base/fplatform.h"

namespace Steinberg {
class FUnknown;
}

namespace tarnu {

// Where the page goes in the host's window, in device pixels.
struct WebViewFrame {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// One page in one editor process; the caller's handle and the host's sink each hold it.
struct BridgedWebView;

// The same as the exported function, at a content scale factor.
BridgedWebView* createBridgedWebView(BridgeHost* host, const char* rootPath, WebViewFrame frame,
                                     double scale);
// Moves the page's window into the host's X window (and shows it there).
void embedBridgedWebView(BridgedWebView* view, std::uintptr_t parentWindow);
void resizeBridgedWebView(BridgedWebView* view, int width, int height);
void scaleBridgedWebView(BridgedWebView* view, double factor);
// Drains the editor's socket on the run loop the plug frame offers, and from a 1/30 s timer
// (GLib's where the host offers no run loop).
void watchBridgedWebView(BridgedWebView* view, Steinberg::FUnknown* plugFrame);

}  // namespace tarnu

// The page (one reference for the caller), or null: without a host; without a root path (the
// host hears "no ui root"); or when no editor process can be started (the host hears why). On
// success the process is starting, the host has a sink into the page and has heard that the
// editor opened. Until embedded, the page's window is not shown.
SMTG_EXPORT_SYMBOL tarnu::BridgedWebView* tarnuCreateBridgedWebView(tarnu::BridgeHost* host,
                                                                    const char* rootPath,
                                                                    tarnu::WebViewFrame frame);

// With a host: it hears that the editor closed and loses its sink. With a page: its editor
// process ends (nothing reaches a host from it afterwards) and the caller's reference is dropped.
SMTG_EXPORT_SYMBOL void tarnuDetachBridgedWebView(tarnu::BridgedWebView* webView,
                                                  tarnu::BridgeHost* host);
