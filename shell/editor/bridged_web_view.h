// The bridged web view: a web view serving the UI folder on the private scheme, with the page
// script and the message handler wired to a bridge host, and the host's sink wired to the page.
// Exported, so an outside harness can build the same view the editor shows.
#pragma once

#include "editor/bridge_host.h"
#include "platform/web_view.h"
#include "pluginterfaces/base/fplatform.h"

// The web view (one reference for the caller), or null: without a host; without a root path
// (the host hears "no ui root"); or when no web view can be made ("webview allocation failed").
// On success the host has a sink into the page and has heard that the editor opened.
SMTG_EXPORT_SYMBOL tarnu::platform::WebView* tarnuCreateBridgedWebView(
    tarnu::BridgeHost* host, const char* rootPath, tarnu::platform::WebViewFrame frame);

// With a host: it hears that the editor closed and loses its sink. With a web view: its message
// handler goes, it leaves the host's window and the caller's reference is dropped.
SMTG_EXPORT_SYMBOL void tarnuDetachBridgedWebView(tarnu::platform::WebView* webView,
                                                  tarnu::BridgeHost* host);
