// brisquelle-editor: the editor page in a process of its own, so the host's toolkit and ours
// never meet. The plug view starts one per open editor and speaks frames with it over a socket;
// it ends when that socket closes, when the host destroys its window, or when the host dies.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "editor/editor_frames.h"
#include "editor/ui_scheme_resolver.h"
#include "helper_link.h"
#include "helper_options.h"
#include "host_window.h"
#include "page_theme.h"
#include "page_view.h"

namespace {

using namespace brisquelle_editor;
namespace kind = tarnu::editor_link::kind;

// Shown until the page paints when it names no colour of its own.
constexpr std::uint32_t kFallbackBackground = 0x202226;

// Descriptors the host leaked to us (its files, pipes and sockets) are not ours to hold open.
void closeOtherDescriptors(int keep) {
  if (keep > 3) close_range(3, static_cast<unsigned>(keep) - 1, 0);
  close_range(static_cast<unsigned>(keep) + 1, ~0u, 0);
}

std::uint32_t pageBackground(const std::string& root) {
  const tarnu::UiSchemeResponse page = tarnu::resolveUiRequest(root, "/index.html");
  if (page.served)
    if (const auto colour = pageThemeColour(page.bytes)) return *colour;
  return kFallbackBackground;
}

bool twoNumbers(std::string_view text, int& a, int& b) {
  const std::string copy(text);
  return std::sscanf(copy.c_str(), "%d %d", &a, &b) == 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], tarnu::editor_link::kCheckOption) == 0)
    return 0;  // loaded: every library it needs is there
  HelperOptions options;
  std::string problem;
  if (!parseHelperOptions(argc, argv, options, problem)) {
    std::fprintf(stderr, "brisquelle-editor: %s\n", problem.c_str());
    return 2;
  }
  // The kernel ends us with the host; the host may have gone before this line.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (options.hostPid && getppid() != options.hostPid) return 0;
  closeOtherDescriptors(options.channelFd);

  std::unique_ptr<PageView> page;
  std::unique_ptr<HostWindow> window;
  bool running = true;
  auto quit = [&running] {
    if (running && gtk_main_level() > 0) gtk_main_quit();
    running = false;
  };

  // The host's content scale: GTK's own whole-number scale, so its windows (the lists and
  // tooltips WebKit opens) are drawn at it too, and the page zoomed for what is left over.
  // Every size the host gives stays in device pixels.
  auto applyScale = [&](double factor) {
    const int whole = factor < 1 ? 1 : static_cast<int>(std::floor(factor + 1e-6));
    gdk_x11_display_set_window_scale(gdk_display_get_default(), whole);
    if (page) page->setZoom(factor / whole);
    if (window) window->fitParent();
  };

  HelperLink* linkPtr = nullptr;
  auto onFrame = [&](char frameKind, std::string_view payload) {
    switch (frameKind) {
      case kind::kEmbed: {
        const unsigned long parent = std::strtoul(std::string(payload).c_str(), nullptr, 10);
        if (!window || !window->embed(parent)) {
          linkPtr->send(kind::kFailed, "host window not found");
          quit();
        }
        break;
      }
      case kind::kSize: {
        int width = 0, height = 0;
        if (window && twoNumbers(payload, width, height)) window->resize(width, height);
        break;
      }
      case kind::kScale: {
        const double factor = std::strtod(std::string(payload).c_str(), nullptr);
        if (page && factor >= 0.25 && factor <= 8) applyScale(factor);
        break;
      }
      case kind::kDeliver:
        if (page) page->deliver(payload);
        break;
      default:
        std::fprintf(stderr, "brisquelle-editor: unknown frame kind 0x%02x dropped\n",
                     static_cast<unsigned char>(frameKind));
    }
  };
  HelperLink link(options.channelFd, onFrame, quit);
  linkPtr = &link;

  // Embedding needs X11 windows.
  gdk_set_allowed_backends("x11");
  // The page is drawn without the GPU (see PageView): WebKit's buffer-sharing renderer would
  // still set up GBM and EGL in both processes for it, at a cost in start-up time and memory.
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  if (!gtk_init_check(nullptr, nullptr)) {
    link.send(kind::kFailed, "no X display");
    return 1;
  }
  // The page is dark, and so are the pop-ups WebKit draws with GTK (lists, tooltips).
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
  // Our windows live inside the host's, which may go at any moment; GDK would end the
  // process on the next X error that causes. Every error of ours stays trapped.
  gdk_x11_display_error_trap_push(gdk_display_get_default());

  applyScale(options.scale);  // GTK's part before any window or view exists: each starts at it
  const std::uint32_t background = pageBackground(options.root);
  PageView::Events events;
  events.posted = [&link](const std::string& text) { link.send(kind::kPost, text); };
  events.failed = [&link](const char* reason) { link.send(kind::kTrouble, reason); };
  page = std::make_unique<PageView>(options.root, background, events);
  applyScale(options.scale);  // and the page's part
  auto gone = [&link, &quit] {
    link.send(kind::kFailed, "host window gone");
    quit();
  };
  window =
      std::make_unique<HostWindow>(page->widget(), options.width, options.height, background, gone);
  page->load();
  link.send(kind::kReady, std::to_string(tarnu::editor_link::kProtocolVersion) + " " +
                              std::to_string(window->xid()));

  if (running) gtk_main();
  // The page's content process notices our end by itself; tearing GTK down buys nothing.
  std::fflush(stderr);
  _exit(0);
}
