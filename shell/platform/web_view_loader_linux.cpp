// Linux web view: the WebKitGTK library is loaded on the first request, never at module load, so
// hosts that cannot have GTK 3 in their process still load the plug-in and only lose its editor.
#include <dlfcn.h>

#include <string>

#include "platform/web_view.h"
#include "platform/web_view_backend.h"

namespace tarnu::platform {

namespace {

std::string gLibraryPath;
bool gTried = false;
const WebViewBackend* gBackend = nullptr;

std::string libraryBesideThisBinary() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&libraryBesideThisBinary), &info) == 0 || !info.dli_fname)
        return std::string();
    std::string path = info.dli_fname;
    const std::size_t slash = path.find_last_of('/');
    path = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    return path + "/" + kWebViewLibraryName;
}

bool loadedAlready(const char* soname) {
    void* handle = dlopen(soname, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return false;
    dlclose(handle);
    return true;
}

// GTK 2 (and libsoup 2) cannot share a process with GTK 3 (libsoup 3): GTK aborts the host at
// initialisation. Such hosts get no editor instead.
bool toolkitConflict() {
    return loadedAlready("libgtk-x11-2.0.so.0") || loadedAlready("libsoup-2.4.so.1");
}

const WebViewBackend* backend() {
    if (gTried)
        return gBackend;
    gTried = true;
    const std::string path = gLibraryPath.empty() ? libraryBesideThisBinary() : gLibraryPath;
    // Kept loaded for the life of the process: a GUI toolkit cannot be unloaded safely.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    auto entry = reinterpret_cast<TarnuWebViewBackendFn>(dlsym(handle, kWebViewBackendSymbol));
    const WebViewBackend* table = entry ? entry() : nullptr;
    if (table && table->version == kWebViewBackendVersion)
        gBackend = table;
    return gBackend;
}

} // namespace

void setWebViewLibraryPath(const std::string& path) {
    if (!gTried)
        gLibraryPath = path;
}

WebView* createWebView(const WebViewFrame& frame, const WebViewSetup& setup) {
    // Asked each time: a host may load GTK 2 after our first web view.
    if (toolkitConflict())
        return nullptr;
    const WebViewBackend* b = backend();
    return b ? b->create(frame, setup) : nullptr;
}

// A view exists only when the backend was loaded, so the remaining calls need no check of it.
void retainWebView(WebView* view) {
    if (view)
        gBackend->retain(view);
}
void releaseWebView(WebView* view) {
    if (view)
        gBackend->release(view);
}
bool embedWebView(WebView* view, std::uintptr_t parentWindow) {
    return view && gBackend->embed(view, parentWindow);
}
void unembedWebView(WebView* view) {
    if (view)
        gBackend->unembed(view);
}
void loadWebViewUrl(WebView* view, const std::string& url) {
    if (view)
        gBackend->loadUrl(view, url);
}
void evaluateWebViewScript(WebView* view, const std::string& script) {
    if (view)
        gBackend->evaluateScript(view, script);
}
void resizeWebView(WebView* view, double width, double height) {
    if (view)
        gBackend->resize(view, width, height);
}
void removeWebViewMessageHandler(WebView* view, const std::string& name) {
    if (view)
        gBackend->removeMessageHandler(view, name);
}
void pumpWebViewEvents() {
    if (gBackend)
        gBackend->pumpEvents();
}

} // namespace tarnu::platform
