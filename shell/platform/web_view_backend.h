// The table the web view library hands the loader: the web view operations, built apart so the
// module itself never links a GUI toolkit.
#pragma once

#include "platform/web_view.h"

namespace tarnu::platform {

constexpr int kWebViewBackendVersion = 1;

struct WebViewBackend {
    int version;
    WebView* (*create)(const WebViewFrame& frame, const WebViewSetup& setup);
    void (*retain)(WebView* view);
    void (*release)(WebView* view);
    bool (*embed)(WebView* view, std::uintptr_t parentWindow);
    void (*unembed)(WebView* view);
    void (*loadUrl)(WebView* view, const std::string& url);
    void (*evaluateScript)(WebView* view, const std::string& script);
    void (*resize)(WebView* view, double width, double height);
    void (*removeMessageHandler)(WebView* view, const std::string& name);
    void (*pumpEvents)();
};

// File name of the web view library, looked for beside the binary that holds the loader.
constexpr const char* kWebViewLibraryName = "tarnu_webview_gtk.so";
// The one symbol the library exports.
constexpr const char* kWebViewBackendSymbol = "tarnuWebViewBackend";

// Where the loader looks for the library instead; for harnesses that keep it elsewhere. Takes
// effect only before the first web view is asked for.
void setWebViewLibraryPath(const std::string& path);

} // namespace tarnu::platform

extern "C" {
using TarnuWebViewBackendFn = const tarnu::platform::WebViewBackend* (*)();
}
