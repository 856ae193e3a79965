// GLib watches around the frame channel.
#include "helper_link.h"

#include <cstdio>

namespace brisquelle_editor {

HelperLink::HelperLink(int fd, FrameHandler onFrame, std::function<void()> onClosed)
    : channel(fd), frameHandler(std::move(onFrame)), closedHandler(std::move(onClosed)) {
  io = g_io_channel_unix_new(fd);
  readSource = g_io_add_watch(io, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), &onReadable, this);
}

HelperLink::~HelperLink() {
  if (readSource) g_source_remove(readSource);
  if (writeSource) g_source_remove(writeSource);
  g_io_channel_unref(io);
}

void HelperLink::send(char kind, std::string_view payload) {
  using Result = tarnu::editor_link::FrameChannel::SendResult;
  const Result result = channel.send(kind, payload);
  if (result == Result::kTooLong || result == Result::kQueueFull)
    std::fprintf(stderr, "brisquelle-editor: frame of %zu bytes dropped (%s)\n", payload.size(),
                 result == Result::kTooLong ? "over the length limit" : "plug-in not reading");
  watchWrites();
}

void HelperLink::watchWrites() {
  if (channel.queuedBytes() > 0 && !writeSource && channel.isOpen())
    writeSource = g_io_add_watch(io, G_IO_OUT, &onWritable, this);
}

gboolean HelperLink::onWritable(GIOChannel*, GIOCondition, gpointer data) {
  auto* self = static_cast<HelperLink*>(data);
  if (!self->channel.flush()) {
    self->writeSource = 0;
    self->closed();
    return G_SOURCE_REMOVE;
  }
  if (self->channel.queuedBytes() > 0) return G_SOURCE_CONTINUE;
  self->writeSource = 0;
  return G_SOURCE_REMOVE;
}

gboolean HelperLink::onReadable(GIOChannel*, GIOCondition, gpointer data) {
  auto* self = static_cast<HelperLink*>(data);
  const bool open =
      self->channel.receive(self->frameHandler, [](const char* problem, std::uint32_t length) {
        std::fprintf(stderr, "brisquelle-editor: %s (%u bytes) dropped\n", problem, length);
      });
  if (open) return G_SOURCE_CONTINUE;
  self->readSource = 0;
  self->closed();
  return G_SOURCE_REMOVE;
}

void HelperLink::closed() {
  if (ended) return;
  ended = true;
  if (readSource) g_source_remove(readSource);
  if (writeSource) g_source_remove(writeSource);
  readSource = writeSource = 0;
  channel.close();
  if (closedHandler) closedHandler();
}

}  // namespace brisquelle_editor
