// The stand-in web view library: records, never draws.
#include "fake_web_view.h"

#include "platform/web_view_backend.h"

using tarnu::platform::WebView;

namespace {

FakeWebViews gViews;

WebView* create(const tarnu::platform::WebViewFrame& frame,
                const tarnu::platform::WebViewSetup& setup) {
    if (gViews.refuse)
        return nullptr;
    auto* view = new WebView;
    view->frame = frame;
    view->setup = setup;
    view->width = frame.width;
    view->height = frame.height;
    gViews.made.push_back(view);
    return view;
}
void retain(WebView* v) { ++v->refs; }
void release(WebView* v) {
    if (--v->refs == 0) {
        v->released = true;
        v->parent = 0;
    }
}
bool embed(WebView* v, std::uintptr_t parent) {
    v->parent = parent;
    return true;
}
void unembed(WebView* v) { v->parent = 0; }
void loadUrl(WebView* v, const std::string& url) { v->url = url; }
void evaluate(WebView* v, const std::string& script) { v->scripts.push_back(script); }
void resize(WebView* v, double w, double h) {
    v->width = w;
    v->height = h;
}
void removeHandler(WebView* v, const std::string& name) {
    v->removedHandlers.push_back(name);
    v->setup.onMessage = nullptr;
}
void pump() { ++gViews.pumps; }

const tarnu::platform::WebViewBackend kBackend = {
    tarnu::platform::kWebViewBackendVersion, &create, &retain, &release, &embed, &unembed,
    &loadUrl, &evaluate, &resize, &removeHandler, &pump,
};

} // namespace

extern "C" __attribute__((visibility("default"))) const tarnu::platform::WebViewBackend*
tarnuWebViewBackend() {
    return &kBackend;
}

extern "C" __attribute__((visibility("default"))) FakeWebViews* fakeWebViews() { return &gViews; }
