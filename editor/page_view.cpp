// WebKitGTK set-up of the editor page.
#include "page_view.h"

#include <cstring>

#include "editor/bridge_script.h"
#include "editor/ui_origin.h"
#include "editor/ui_scheme_resolver.h"

namespace brisquelle_editor {

namespace {

// Everything the page loads comes from its own origin; nothing reaches the network.
constexpr const char* kContentPolicy =
    "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; "
    "connect-src 'none'; frame-src 'none'; object-src 'none'; base-uri 'none'; form-action 'none'";

// No browser menu, dialogs or full-screen: the page has its own controls.
gboolean refuse(WebKitWebView*, gpointer, gpointer, gpointer) { return TRUE; }
gboolean refusePermission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

}  // namespace

PageView::PageView(std::string rootPath, std::uint32_t backgroundRgb, Events handlers)
    : root(std::move(rootPath)), events(std::move(handlers)) {
  pageUrl = tarnu::uiPageUrl(root);
  origin = pageUrl.substr(0, pageUrl.find('/', std::strlen(tarnu::kUiScheme) + 3) + 1);

  // Ephemeral: no cookies, caches or storage written to disk.
  context = webkit_web_context_new_ephemeral();
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(context, tarnu::kUiScheme, &PageView::onScheme, this,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, tarnu::kUiScheme);

  content = webkit_user_content_manager_new();
  const std::string signal =
      std::string("script-message-received::") + tarnu::kBridgeMessageHandlerName;
  g_signal_connect(content, signal.c_str(), G_CALLBACK(&PageView::onScriptMessage), this);
  webkit_user_content_manager_register_script_message_handler(content,
                                                              tarnu::kBridgeMessageHandlerName);
  WebKitUserScript* script =
      webkit_user_script_new(tarnu::kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // A page of flat panels needs no GPU compositing, and without it WebKit keeps no GL
  // surfaces: a fraction of the memory, and no GL set-up before the first frame.
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_write_console_messages_to_stdout(
      settings, g_getenv("BRISQUELLE_EDITOR_CONSOLE") != nullptr);

  view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                   "user-content-manager", content, "settings", settings, nullptr));
  g_object_unref(settings);
  g_object_ref_sink(view);

  GdkRGBA background{((backgroundRgb >> 16) & 0xFF) / 255.0, ((backgroundRgb >> 8) & 0xFF) / 255.0,
                     (backgroundRgb & 0xFF) / 255.0, 1.0};
  webkit_web_view_set_background_color(view, &background);

  g_signal_connect(view, "decide-policy", G_CALLBACK(&PageView::onDecidePolicy), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(&PageView::onWebProcessTerminated),
                   this);
  g_signal_connect(view, "context-menu", G_CALLBACK(&refuse), nullptr);
  g_signal_connect(view, "run-file-chooser", G_CALLBACK(&refuse), nullptr);
  g_signal_connect(view, "enter-fullscreen", G_CALLBACK(&refuse), nullptr);
  g_signal_connect(view, "permission-request", G_CALLBACK(&refusePermission), nullptr);
}

PageView::~PageView() {
  if (view) {
    g_signal_handlers_disconnect_by_data(view, this);
    gtk_widget_destroy(GTK_WIDGET(view));
    g_object_unref(view);
  }
  if (content) {
    g_signal_handlers_disconnect_by_data(content, this);
    g_object_unref(content);
  }
  if (context) g_object_unref(context);
}

void PageView::load() { webkit_web_view_load_uri(view, pageUrl.c_str()); }

void PageView::deliver(std::string_view json) {
  const std::optional<std::string> script = tarnu::bridgeDeliveryScript(std::string(json));
  if (!script) return;
  webkit_web_view_evaluate_javascript(view, script->data(), static_cast<gssize>(script->size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

void PageView::setZoom(double factor) { webkit_web_view_set_zoom_level(view, factor); }

bool PageView::isOurs(const char* uri) const {
  return uri && std::strncmp(uri, origin.c_str(), origin.size()) == 0;
}

void PageView::onScheme(WebKitURISchemeRequest* request, gpointer data) {
  auto* self = static_cast<PageView*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  tarnu::UiSchemeResponse reply = tarnu::resolveUiRequest(self->root, uri ? uri : "");
  if (!reply.served) {
    GError* error = g_error_new_literal(g_quark_from_static_string("NSURLErrorDomain"),
                                        reply.errorCode, "file does not exist");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const gsize size = reply.bytes.size();
  GBytes* bytes = g_bytes_new(reply.bytes.data(), size);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  const std::string type = reply.mimeType + "; charset=" + reply.textEncoding;
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", kContentPolicy);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void PageView::onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                               gpointer data) {
  auto* self = static_cast<PageView*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!value || !jsc_value_is_string(value)) return;  // only text is a bridge message
  char* text = jsc_value_to_string(value);
  if (!text) return;
  const std::string body(text);
  g_free(text);
  if (self->events.posted) self->events.posted(body);
}

gboolean PageView::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<PageView*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    if (!self->isOurs(webkit_uri_request_get_uri(request))) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;
}

void PageView::onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                      gpointer data) {
  auto* self = static_cast<PageView*>(data);
  if (self->events.failed)
    self->events.failed(reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                            ? "page content process over its memory limit"
                            : "page content process ended");
  // A fresh content process; the page says ready again and gets a new hello.
  webkit_web_view_reload(view);
}

}  // namespace brisquelle_editor
