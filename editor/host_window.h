// The editor's window inside the host's: an undecorated GTK window whose X window is reparented
// into the host's before it is mapped, follows the host window's size, ends the process when
// the host window goes, and takes keyboard focus only when the user clicks into it.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>

namespace brisquelle_editor {

class HostWindow {
 public:
  // `onGone` runs when the window can no longer be shown: the host destroyed its window.
  HostWindow(GtkWidget* content, int width, int height, std::uint32_t backgroundRgb,
             std::function<void()> onGone);
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  // The window's own X id (realized, not yet shown).
  unsigned long xid() const { return ownXid; }

  // Moves the window into `parent` at (0, 0) and shows it there. False when the parent does
  // not exist.
  bool embed(unsigned long parent);
  // In device pixels, whatever GTK's scale.
  void resize(int width, int height);
  // Takes the host window's size again (after GTK's scale changed ours).
  void fitParent();

 private:
  static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent*, gpointer self);
  static void onEvent(GdkEvent* event, gpointer self);
  void takeFocus(std::uint32_t time);
  void pressedSomewhere(std::uint32_t time);
  bool pointerIsOverUs() const;
  bool pointerIsInHostTopLevel() const;
  // Device pixels to GTK's own (at least 1).
  int logical(int devicePixels) const;

  GtkWidget* window = nullptr;
  unsigned long ownXid = 0;
  unsigned long parentXid = 0;
  unsigned long hostTopLevel = 0;  // the host's window below the root that holds ours
  unsigned long focusBefore = 0;   // the host's focus when we took it
  int focusRevertBefore = 0;
  int xiOpcode = -1;
  std::function<void()> gone;
  bool ended = false;
};

}  // namespace brisquelle_editor
