// A web view library standing in for WebKitGTK: it keeps what the editor asked of each view, so
// tests can play the page's side.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/web_view.h"

struct tarnu::platform::WebView {
    int refs = 1;
    bool released = false;  // the last reference went; the record is kept for the test
    tarnu::platform::WebViewFrame frame;
    tarnu::platform::WebViewSetup setup;
    std::uintptr_t parent = 0;
    std::string url;
    std::vector<std::string> scripts;
    std::vector<std::string> removedHandlers;
    double width = 0;
    double height = 0;
};

struct FakeWebViews {
    std::vector<tarnu::platform::WebView*> made;  // kept for the tests to inspect, freed at exit
    bool refuse = false;  // createWebView fails
    int pumps = 0;
    ~FakeWebViews() {
        for (tarnu::platform::WebView* view : made)
            delete view;
    }
};

extern "C" {
using FakeWebViewsFn = FakeWebViews* (*)();
}
