// Frame channel over a stream socket, every read and write of it one that never waits. Writes
// raise no SIGPIPE: a peer that died must not end the host.
#include "editor/frame_channel.h"

#include "editor/editor_frames.h"
#include "platform/descriptors.h"

namespace tarnu::editor_link {

// Carries frames over a socket as a 4-byte length, a kind byte and the payload, the length
// counting kind and payload. send appends to out and flush writes from outSent on, so a partly
// written frame goes on where it stopped. receive collects bytes in in, and parse hands over each
// frame once it is whole, keeping the rest for the next read. A length of 258 is written as the
// bytes 2, 1, 0, 0.
void appendFrameLength(std::string& out, std::uint32_t length) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((length >> (8 * i)) & 0xFFu);
}

FrameChannel::FrameChannel(int fd) : socket(fd) {}

FrameChannel::~FrameChannel() { close(); }

void FrameChannel::close() {
  platform::closeDescriptor(socket);
  socket = -1;
  out.clear();
  outSent = 0;
}

FrameChannel::SendResult FrameChannel::send(char kind, std::string_view payload) {
  if (socket < 0) return SendResult::kClosed;
  if (payload.size() + 1 > kMaxFrameBytes) return SendResult::kTooLong;
  // The 5 is the prefix and the kind byte: a 10-byte payload takes 15 bytes of queue. A flush may
  // make room before the frame is refused, and a refused frame leaves no part of itself in the
  // queue.
  if (queuedBytes() + payload.size() + 5 > kMaxQueuedBytes) {
    flush();
    if (queuedBytes() + payload.size() + 5 > kMaxQueuedBytes) return SendResult::kQueueFull;
  }
  appendFrameLength(out, static_cast<std::uint32_t>(payload.size() + 1));
  out += kind;
  out.append(payload.data(), payload.size());
  return flush() ? SendResult::kSent : SendResult::kClosed;
}

bool FrameChannel::flush() {
  if (socket < 0) return false;
  while (outSent < out.size()) {
    std::size_t n = 0;
    const platform::Transfer sent =
        platform::sendNow(socket, out.data() + outSent, out.size() - outSent, n);
    // Not a failure: the rest stays queued and goes out with a later flush or send.
    if (sent == platform::Transfer::kWouldBlock) break;
    if (sent == platform::Transfer::kEnded) return false;  // the peer is gone
    outSent += n;
  }
  // A sent prefix is cut off only when it is over 1 MiB and more than half of the buffer, so each
  // erase moves fewer bytes than were already sent.
  if (outSent == out.size()) {
    out.clear();
    outSent = 0;
  } else if (outSent > (1u << 20) && outSent > out.size() / 2) {
    out.erase(0, outSent);
    outSent = 0;
  }
  return true;
}

bool FrameChannel::receive(const FrameHandler& onFrame, const DropHandler& onDrop,
                           std::size_t budget) {
  if (socket < 0) return false;
  char buffer[65536];
  std::size_t taken = 0;
  bool open = true;
  while (taken < budget) {
    std::size_t n = 0;
    const platform::Transfer received = platform::receiveNow(socket, buffer, sizeof buffer, n);
    if (received == platform::Transfer::kWouldBlock) break;
    if (received == platform::Transfer::kEnded) {
      open = false;  // the peer closed its end, or the socket failed
      break;
    }
    taken += n;
    std::size_t start = 0;
    // While skipping is above zero, in is empty, so the discarded bytes are exactly the first ones
    // of this read.
    if (skipping > 0) {
      const std::size_t skip =
          skipping < static_cast<std::uint64_t>(n) ? static_cast<std::size_t>(skipping) : n;
      skipping -= skip;
      start = skip;
    }
    in.append(buffer + start, n - start);
    parse(onFrame, onDrop);
  }
  return open;
}

void FrameChannel::parse(const FrameHandler& onFrame, const DropHandler& onDrop) {
  std::size_t pos = 0;
  while (in.size() - pos >= 4) {
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i)
      length |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[pos + i])) << (8 * i);
    if (length == 0) {
      pos += 4;
      onDrop("empty frame", 0);
      continue;
    }
    if (length > kMaxFrameBytes) {
      // Discarded unread, so the frames after it still line up.
      pos += 4;
      const std::size_t here = in.size() - pos;
      if (here >= length) {
        pos += length;
      } else {
        // With 100 bytes of the frame at hand, length - 100 are left for receive to drop as they
        // arrive.
        skipping = length - here;
        pos = in.size();
      }
      onDrop("frame over the length limit", length);
      continue;
    }
    // The frame is not complete; pos stays at its prefix, which is read again after the next
    // receive.
    if (in.size() - pos - 4 < length) break;
    const std::string frame = in.substr(pos + 4, length);
    pos += 4 + length;
    // The payload view points into the local copy, so it is valid only during the call.
    onFrame(frame[0], std::string_view(frame).substr(1));
    if (socket < 0)  // the handler closed the channel
      break;
  }
  in.erase(0, pos);
}

}  // namespace tarnu::editor_link
