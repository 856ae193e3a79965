// The editor process's end of the socket, watched on GLib's main loop: frames from the plug-in
// are handed over as they arrive, frames to it are queued and written as the socket takes them.
#pragma once

#include <glib.h>

#include <functional>
#include <string_view>

#include "editor/frame_channel.h"

namespace brisquelle_editor {

class HelperLink {
 public:
  using FrameHandler = tarnu::editor_link::FrameChannel::FrameHandler;

  // `onClosed` runs once when the plug-in's end is gone.
  HelperLink(int fd, FrameHandler onFrame, std::function<void()> onClosed);
  ~HelperLink();
  HelperLink(const HelperLink&) = delete;
  HelperLink& operator=(const HelperLink&) = delete;

  void send(char kind, std::string_view payload);

 private:
  static gboolean onReadable(GIOChannel*, GIOCondition condition, gpointer self);
  static gboolean onWritable(GIOChannel*, GIOCondition, gpointer self);
  void watchWrites();
  void closed();

  tarnu::editor_link::FrameChannel channel;
  FrameHandler frameHandler;
  std::function<void()> closedHandler;
  GIOChannel* io = nullptr;
  guint readSource = 0;
  guint writeSource = 0;
  bool ended = false;
};

}  // namespace brisquelle_editor
