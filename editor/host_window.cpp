// Reparenting, parent watching and focus on X11. GDK traps every X error of ours (see main):
// the host may destroy its window at any moment.
#include "host_window.h"

#include <gdk/gdkx.h>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace brisquelle_editor {

namespace {

Display* xDisplay() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

// The window's ancestor just below the root (the host's top level or its frame).
Window topLevelOf(Display* display, Window window) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  Window at = window;
  for (int depth = 0; depth < 64; ++depth) {
    if (!XQueryTree(display, at, &root, &parent, &children, &count)) return 0;
    if (children) XFree(children);
    if (parent == root || parent == 0) return at;
    at = parent;
  }
  return 0;
}

}  // namespace

HostWindow::HostWindow(GtkWidget* content, int width, int height, std::uint32_t backgroundRgb,
                       std::function<void()> onGone)
    : gone(std::move(onGone)) {
  window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_focus_on_map(GTK_WINDOW(window), FALSE);
  gtk_window_set_accept_focus(GTK_WINDOW(window), TRUE);
  gtk_window_set_default_size(GTK_WINDOW(window), logical(width), logical(height));

  // The window's own background until the page paints: the page's colour, never white.
  char css[96];
  g_snprintf(css, sizeof css, "window { background-color: #%06x; }", backgroundRgb & 0xFFFFFFu);
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);

  gtk_container_add(GTK_CONTAINER(window), content);
  gtk_widget_realize(window);
  GdkWindow* gdkWindow = gtk_widget_get_window(window);
  ownXid = GDK_WINDOW_XID(gdkWindow);
  XSetWindowBackground(xDisplay(), ownXid, backgroundRgb & 0xFFFFFFu);

  // Presses anywhere on the screen, to hand keyboard focus back when the user clicks into the
  // host; raw events reach every client that asks on the root window.
  int event = 0, error = 0;
  if (XQueryExtension(xDisplay(), "XInputExtension", &xiOpcode, &event, &error)) {
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawButtonPress);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(xDisplay(), DefaultRootWindow(xDisplay()), &mask, 1);
  } else {
    xiOpcode = -1;
  }
  gdk_window_add_filter(nullptr, &HostWindow::filter, this);
  gdk_event_handler_set(&HostWindow::onEvent, this, nullptr);
}

HostWindow::~HostWindow() {
  gdk_event_handler_set([](GdkEvent* event, gpointer) { gtk_main_do_event(event); }, nullptr,
                        nullptr);
  gdk_window_remove_filter(nullptr, &HostWindow::filter, this);
  if (window && !ended) gtk_widget_destroy(window);
}

bool HostWindow::embed(unsigned long parent) {
  Display* display = xDisplay();
  XWindowAttributes attributes{};
  if (!parent || !XGetWindowAttributes(display, parent, &attributes)) return false;
  parentXid = parent;
  // Our own interest in the host's window: its size and its end. Other clients' masks on it
  // are theirs and stay.
  XSelectInput(display, parent, StructureNotifyMask);
  XReparentWindow(display, ownXid, parent, 0, 0);
  hostTopLevel = topLevelOf(display, parent);
  // GTK asks for this size once, when shown; every later size is set on the X window from
  // outside (by us or by the host's socket), which GTK then takes as it is.
  gtk_window_set_default_size(GTK_WINDOW(window), logical(attributes.width),
                              logical(attributes.height));
  gtk_widget_show_all(window);
  // Mapped by us: a host window that is no XEmbed socket would never map a plug.
  XMapWindow(display, ownXid);
  XFlush(display);
  return true;
}

void HostWindow::resize(int width, int height) {
  if (width <= 0 || height <= 0) return;
  if (!parentXid) {
    gtk_window_set_default_size(GTK_WINDOW(window), logical(width), logical(height));
    return;
  }
  // Not gtk_window_resize: GTK would keep asking for that size against the host's socket.
  XResizeWindow(xDisplay(), ownXid, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFlush(xDisplay());
}

void HostWindow::fitParent() {
  XWindowAttributes attributes{};
  if (parentXid && XGetWindowAttributes(xDisplay(), parentXid, &attributes))
    resize(attributes.width, attributes.height);
}

int HostWindow::logical(int devicePixels) const {
  const int scale = window ? gtk_widget_get_scale_factor(window) : 1;
  const int size = devicePixels / (scale > 0 ? scale : 1);
  return size > 0 ? size : 1;
}

GdkFilterReturn HostWindow::filter(GdkXEvent* raw, GdkEvent*, gpointer data) {
  auto* self = static_cast<HostWindow*>(data);
  auto* event = static_cast<XEvent*>(raw);
  if (self->parentXid && event->xany.window == self->parentXid) {
    if (event->type == DestroyNotify && event->xdestroywindow.window == self->parentXid) {
      self->parentXid = 0;
      if (!self->ended && self->gone) {
        self->ended = true;
        self->gone();
      }
    } else if (event->type == ConfigureNotify && event->xconfigure.window == self->parentXid) {
      self->resize(event->xconfigure.width, event->xconfigure.height);
    }
    return GDK_FILTER_CONTINUE;
  }
  if (event->type == GenericEvent && event->xcookie.extension == self->xiOpcode &&
      event->xcookie.evtype == XI_RawButtonPress && event->xcookie.data) {
    const auto* press = static_cast<const XIRawEvent*>(event->xcookie.data);
    self->pressedSomewhere(static_cast<std::uint32_t>(press->time));
  }
  return GDK_FILTER_CONTINUE;
}

void HostWindow::onEvent(GdkEvent* event, gpointer data) {
  auto* self = static_cast<HostWindow*>(data);
  if (event->type == GDK_BUTTON_PRESS) self->takeFocus(gdk_event_get_time(event));
  gtk_main_do_event(event);
  if (event->type == GDK_DESTROY && event->any.window == gtk_widget_get_window(self->window) &&
      !self->ended) {
    // The host destroyed its window and ours with it.
    self->ended = true;
    if (self->gone) self->gone();
  }
}

void HostWindow::takeFocus(std::uint32_t time) {
  Display* display = xDisplay();
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  if (focus == ownXid) return;
  focusBefore = focus;
  focusRevertBefore = revert;
  XSetInputFocus(display, ownXid, RevertToParent, time);
}

// A press anywhere on the screen: one in the host's window, outside ours, while we hold the
// keyboard, hands it back to where it was. Presses in other programs' windows are their window
// manager's business.
void HostWindow::pressedSomewhere(std::uint32_t time) {
  Display* display = xDisplay();
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  if (focus != ownXid || pointerIsOverUs() || !pointerIsInHostTopLevel()) return;
  const Window target = focusBefore ? focusBefore : (hostTopLevel ? hostTopLevel : PointerRoot);
  XSetInputFocus(display, target, focusBefore ? focusRevertBefore : RevertToPointerRoot, time);
}

// The pointer's path of windows from the root down passes through ours.
bool HostWindow::pointerIsOverUs() const {
  Display* display = xDisplay();
  Window at = DefaultRootWindow(display);
  for (int depth = 0; depth < 64 && at; ++depth) {
    if (at == ownXid) return true;
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(display, at, &root, &child, &rx, &ry, &wx, &wy, &mask)) return false;
    at = child;
  }
  return false;
}

bool HostWindow::pointerIsInHostTopLevel() const {
  if (!hostTopLevel) return false;
  Display* display = xDisplay();
  Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rx, &ry, &wx, &wy, &mask))
    return false;
  return child == hostTopLevel;
}

}  // namespace brisquelle_editor
