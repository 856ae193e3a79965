// The web view on WebKitGTK (GTK 3, X11): one web context per view for its private scheme, a
// user content manager for the page script and the message handler, and a GtkPlug that puts the
// view into the host's X11 window. Built as a library of its own, loaded on first use.
#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/web_view_backend.h"

using tarnu::platform::WebViewBackend;
using tarnu::platform::WebViewFrame;
using tarnu::platform::WebViewSchemeReply;
using tarnu::platform::WebViewSetup;

struct tarnu::platform::WebView {
    int refs = 1;
    WebKitWebContext* context = nullptr;
    WebKitUserContentManager* content = nullptr;
    GtkWidget* webView = nullptr;  // our own reference, sunk
    GtkWidget* plug = nullptr;     // while embedded
    gulong messageSignal = 0;
    double width = 0;
    double height = 0;
};

using tarnu::platform::WebView;

namespace {

using MessageCallback = std::function<void(const std::string&)>;
using SchemeCallback = std::function<WebViewSchemeReply(const std::string&)>;

bool ensureGtk() {
    static bool allowed = false;
    if (!allowed) {
        // Embedding into the host's window needs X11 windows.
        gdk_set_allowed_backends("x11");
        allowed = true;
    }
    if (!gtk_init_check(nullptr, nullptr))
        return false;
    static bool trapped = false;
    if (!trapped) {
        // Our display connection serves only the editor, whose windows live inside the host's:
        // a host that destroys its window first makes our next request on ours an X error, and
        // GDK ends the process on an untrapped one. That must not take the host down.
        gdk_x11_display_error_trap_push(gdk_display_get_default());
        trapped = true;
    }
    return true;
}

void deleteMessageCallback(gpointer data, GClosure*) { delete static_cast<MessageCallback*>(data); }
void deleteSchemeCallback(gpointer data) { delete static_cast<SchemeCallback*>(data); }

void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!value || !jsc_value_is_string(value))
        return;
    char* text = jsc_value_to_string(value);
    if (!text)
        return;
    const std::string body(text);
    g_free(text);
    (*static_cast<MessageCallback*>(data))(body);
}

void onSchemeRequest(WebKitURISchemeRequest* request, gpointer data) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const WebViewSchemeReply reply = (*static_cast<SchemeCallback*>(data))(uri ? uri : "");
    if (!reply.found) {
        GError* error = g_error_new_literal(g_quark_from_static_string("NSURLErrorDomain"), -1100,
                                            "file does not exist");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    const gsize size = reply.bytes.size();
    gpointer copy = g_memdup2(reply.bytes.data(), size);
    GInputStream* stream = g_memory_input_stream_new_from_data(copy, static_cast<gssize>(size), g_free);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    std::string type = reply.mimeType;
    if (!reply.textEncoding.empty())
        type += "; charset=" + reply.textEncoding;
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

WebView* create(const WebViewFrame& frame, const WebViewSetup& setup) {
    if (!ensureGtk())
        return nullptr;
    auto* view = new (std::nothrow) WebView;
    if (!view)
        return nullptr;
    view->width = frame.width;
    view->height = frame.height;

    view->context = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(view->context, setup.scheme.c_str(), &onSchemeRequest,
                                           new SchemeCallback(setup.onSchemeRequest),
                                           &deleteSchemeCallback);
    // The page is a local, trusted origin of ours.
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(view->context);
    webkit_security_manager_register_uri_scheme_as_secure(security, setup.scheme.c_str());

    view->content = webkit_user_content_manager_new();
    const std::string signal = "script-message-received::" + setup.messageHandlerName;
    view->messageSignal = g_signal_connect_data(
        view->content, signal.c_str(), G_CALLBACK(&onScriptMessage),
        new MessageCallback(setup.onMessage), &deleteMessageCallback, GConnectFlags(0));
    webkit_user_content_manager_register_script_message_handler(view->content,
                                                                setup.messageHandlerName.c_str());
    WebKitUserScript* script = webkit_user_script_new(
        setup.documentStartScript.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(view->content, script);
    webkit_user_script_unref(script);

    view->webView = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", view->context,
                                            "user-content-manager", view->content, nullptr));
    if (!view->webView) {
        g_object_unref(view->content);
        g_object_unref(view->context);
        delete view;
        return nullptr;
    }
    g_object_ref_sink(view->webView);
    gtk_widget_set_size_request(view->webView, static_cast<gint>(frame.width),
                                static_cast<gint>(frame.height));
    return view;
}

// GTK destroys the plug itself when the host destroys its window first: keep the web view alive
// for a later embed, and forget the plug.
void onPlugDestroyed(GtkWidget* plug, gpointer data) {
    auto* view = static_cast<WebView*>(data);
    if (view->plug != plug)
        return;
    gtk_container_remove(GTK_CONTAINER(plug), view->webView);
    view->plug = nullptr;
}

void unembed(WebView* view) {
    if (!view->plug)
        return;
    GtkWidget* plug = view->plug;
    view->plug = nullptr;
    gtk_container_remove(GTK_CONTAINER(plug), view->webView);
    gtk_widget_destroy(plug);
    // Out now, while the host's window still exists: hosts destroy it right after removal.
    gdk_display_flush(gdk_display_get_default());
}

bool embed(WebView* view, std::uintptr_t parentWindow) {
    unembed(view);
    // A plug realizes its window as a child of the given one, XEmbed socket or not.
    GtkWidget* plug = gtk_plug_new(static_cast<Window>(parentWindow));
    if (!plug)
        return false;
    gtk_window_set_default_size(GTK_WINDOW(plug), static_cast<gint>(view->width),
                                static_cast<gint>(view->height));
    gtk_container_add(GTK_CONTAINER(plug), view->webView);
    g_signal_connect(plug, "destroy", G_CALLBACK(&onPlugDestroyed), view);
    gtk_widget_show_all(plug);
    view->plug = plug;
    // Hosts' windows are rarely XEmbed sockets, and under XEmbed the socket maps the plug: map
    // it ourselves (a socket would have done the same).
    if (GdkWindow* window = gtk_widget_get_window(plug))
        gdk_window_show(window);
    return true;
}

void retain(WebView* view) { ++view->refs; }

void release(WebView* view) {
    if (--view->refs > 0)
        return;
    unembed(view);
    gtk_widget_destroy(view->webView);
    g_object_unref(view->webView);
    g_object_unref(view->content);
    g_object_unref(view->context);
    delete view;
}

void loadUrl(WebView* view, const std::string& url) {
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view->webView), url.c_str());
}

void evaluateScript(WebView* view, const std::string& script) {
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view->webView), script.data(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

void resize(WebView* view, double width, double height) {
    view->width = width;
    view->height = height;
    gtk_widget_set_size_request(view->webView, static_cast<gint>(width), static_cast<gint>(height));
    if (view->plug)
        gtk_window_resize(GTK_WINDOW(view->plug), static_cast<gint>(width),
                          static_cast<gint>(height));
}

void removeMessageHandler(WebView* view, const std::string& name) {
    webkit_user_content_manager_unregister_script_message_handler(view->content, name.c_str());
    if (view->messageSignal) {
        g_signal_handler_disconnect(view->content, view->messageSignal);
        view->messageSignal = 0;
    }
}

// Hosts without a GLib loop: handle what is pending, unless the loop is running here already.
void pumpEvents() {
    GMainContext* context = g_main_context_default();
    if (g_main_context_is_owner(context) || !g_main_context_acquire(context))
        return;
    for (int i = 0; i < 100 && g_main_context_iteration(context, FALSE); ++i) {
    }
    g_main_context_release(context);
}

const WebViewBackend kBackend = {
    tarnu::platform::kWebViewBackendVersion,
    &create, &retain, &release, &embed, &unembed, &loadUrl, &evaluateScript, &resize,
    &removeMessageHandler, &pumpEvents,
};

} // namespace

extern "C" __attribute__((visibility("default"))) const WebViewBackend* tarnuWebViewBackend() {
    return &kBackend;
}
