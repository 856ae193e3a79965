// The page in WebKitGTK: served on the private scheme from the UI folder, given the bridge
// script and its message handler, kept on its own origin with no network, no browser menu and
// the page's own background from the first frame.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace brisquelle_editor {

class PageView {
 public:
  struct Events {
    std::function<void(const std::string& text)> posted;  // a string the page posted
    // The page's content process ended; the page reloads in a new one.
    std::function<void(const char* reason)> failed;
  };

  PageView(std::string rootPath, std::uint32_t backgroundRgb, Events events);
  ~PageView();
  PageView(const PageView&) = delete;
  PageView& operator=(const PageView&) = delete;

  GtkWidget* widget() const { return GTK_WIDGET(view); }

  void load();
  // Hands one controller message to the page; a text that is not valid UTF-8 is dropped.
  void deliver(std::string_view json);
  // Page zoom on top of GTK's scale: the same layout, drawn `factor` times as large.
  void setZoom(double factor);

 private:
  static void onScheme(WebKitURISchemeRequest* request, gpointer self);
  static void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                              gpointer self);
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self);
  static void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                     gpointer self);

  bool isOurs(const char* uri) const;

  std::string root;
  std::string pageUrl;
  std::string origin;  // "tarnu-ui://bundle-<hash>/"
  Events events;
  WebKitWebContext* context = nullptr;
  WebKitUserContentManager* content = nullptr;
  WebKitWebView* view = nullptr;
};

}  // namespace brisquelle_editor
