// Builds and detaches the bridged web view.
#include "editor/bridged_web_view.h"

#include <memory>
#include <string>

#include "editor/bridge_script.h"
#include "editor/ui_origin.h"
#include "editor/ui_scheme_resolver.h"

namespace {

using tarnu::platform::WebView;

// The sink's own reference to the view: dropped when the sink goes, whoever replaces it, so a
// sink left behind never points at a freed view.
struct SinkReference {
    explicit SinkReference(WebView* v) : view(v) { tarnu::platform::retainWebView(view); }
    ~SinkReference() { tarnu::platform::releaseWebView(view); }
    SinkReference(const SinkReference&) = delete;
    SinkReference& operator=(const SinkReference&) = delete;
    WebView* view;
};

} // namespace

WebView* tarnuCreateBridgedWebView(tarnu::BridgeHost* host, const char* rootPath,
                                   tarnu::platform::WebViewFrame frame) {
    if (!host)
        return nullptr;
    // An empty root would let "/" + any path pass the containment check.
    if (!rootPath || !rootPath[0]) {
        host->onEditorError("no ui root");
        return nullptr;
    }
    const std::string root(rootPath);

    tarnu::platform::WebViewSetup setup;
    setup.documentStartScript = tarnu::kBridgeScript;
    setup.messageHandlerName = tarnu::kBridgeMessageHandlerName;
    setup.onMessage = [host](const std::string& text) {
        host->handleBridgeMessage(text.data(), text.size());
    };
    setup.scheme = tarnu::kUiScheme;
    setup.onSchemeRequest = [root](const std::string& url) {
        tarnu::UiSchemeResponse resolved = tarnu::resolveUiRequest(root, url);
        tarnu::platform::WebViewSchemeReply reply;
        reply.found = resolved.served;
        reply.mimeType = std::move(resolved.mimeType);
        reply.textEncoding = std::move(resolved.textEncoding);
        reply.bytes = std::move(resolved.bytes);
        return reply;
    };

    WebView* view = tarnu::platform::createWebView(frame, setup);
    if (!view) {
        host->onEditorError("webview allocation failed");
        return nullptr;
    }

    auto reference = std::make_shared<SinkReference>(view);
    host->setBridgeSink([reference](const std::string& json) {
        if (const auto script = tarnu::bridgeDeliveryScript(json))
            tarnu::platform::evaluateWebViewScript(reference->view, *script);
    });
    tarnu::platform::loadWebViewUrl(view, tarnu::uiPageUrl(root));
    host->onEditorOpened();
    return view;
}

void tarnuDetachBridgedWebView(WebView* webView, tarnu::BridgeHost* host) {
    if (host) {
        host->onEditorClosed();
        host->setBridgeSink({});
    }
    if (webView) {
        tarnu::platform::removeWebViewMessageHandler(webView, tarnu::kBridgeMessageHandlerName);
        tarnu::platform::unembedWebView(webView);
        tarnu::platform::releaseWebView(webView);
    }
}
