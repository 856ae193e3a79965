// What the editor needs of a web view: made with a page script, one script message handler and
// one private URL scheme; embedded into the host's window; loaded, scripted, resized, released.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tarnu::platform {

struct WebViewFrame {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// The answer to one request on the private scheme.
struct WebViewSchemeReply {
    bool found = false;  // false fails the request with "file does not exist"
    std::string mimeType;
    std::string textEncoding;
    std::string bytes;
};

struct WebViewSetup {
    std::string documentStartScript;  // injected into the main frame only
    std::string messageHandlerName;
    // Called with the text of each string message posted to the handler; other bodies are
    // dropped before they get here.
    std::function<void(const std::string&)> onMessage;
    std::string scheme;
    // Called with each request's full URL, answered before it returns.
    std::function<WebViewSchemeReply(const std::string& url)> onSchemeRequest;
};

// A web view, reference counted; every call takes the main thread.
struct WebView;

// One reference for the caller; null when no web view can be had here (no web view library, no
// display, or a toolkit in the process that ours cannot live beside).
WebView* createWebView(const WebViewFrame& frame, const WebViewSetup& setup);
void retainWebView(WebView* view);
// Dropping the last reference removes the view from its window and frees it.
void releaseWebView(WebView* view);

// Puts the view into the host's window (an X11 window id on Linux). False when that fails.
bool embedWebView(WebView* view, std::uintptr_t parentWindow);
// Takes the view out of the host's window again; nothing when it is not in one.
void unembedWebView(WebView* view);

void loadWebViewUrl(WebView* view, const std::string& url);
// Runs a script in the page; no result comes back.
void evaluateWebViewScript(WebView* view, const std::string& script);
void resizeWebView(WebView* view, double width, double height);
void removeWebViewMessageHandler(WebView* view, const std::string& name);

// Lets the web view's toolkit handle its pending events when the host does not run its loop;
// nothing when the loop is already running on this thread or no web view library is loaded.
void pumpWebViewEvents();

} // namespace tarnu::platform
