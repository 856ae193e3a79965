// One end of the editor's socket: frames out through a queue that never blocks, frames in from
// whatever the socket holds. Used the same way by the plug view and by the editor process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tarnu::editor_link {

class FrameChannel {
 public:
  // Takes the socket and closes it when destroyed.
  explicit FrameChannel(int fd);
  ~FrameChannel();
  FrameChannel(const FrameChannel&) = delete;
  FrameChannel& operator=(const FrameChannel&) = delete;

  int fd() const { return socket; }
  bool isOpen() const { return socket >= 0; }

  enum class SendResult { kSent, kTooLong, kQueueFull, kClosed };
  // Queues one frame and writes what the socket takes now; nothing waits for the peer.
  SendResult send(char kind, std::string_view payload);
  // Writes queued bytes the socket takes now. False once the peer is gone.
  bool flush();
  std::size_t queuedBytes() const { return out.size() - outSent; }

  using FrameHandler = std::function<void(char kind, std::string_view payload)>;
  // `problem` describes a frame that was dropped, with its length.
  using DropHandler = std::function<void(const char* problem, std::uint32_t length)>;
  // Reads what the socket holds (at most `budget` bytes, so a flooding peer cannot hold the
  // caller) and hands over every complete frame. False once the peer has closed its end or
  // the socket failed; frames read before that are still handed over.
  bool receive(const FrameHandler& onFrame, const DropHandler& onDrop,
               std::size_t budget = 1u << 20);

  // Closes the socket now; later sends report kClosed.
  void close();

 private:
  void parse(const FrameHandler& onFrame, const DropHandler& onDrop);

  int socket;
  std::string out;
  std::size_t outSent = 0;
  std::string in;
  std::uint64_t skipping = 0;  // bytes of an over-long frame still to discard
};

// The 4-byte little-endian length prefix of a frame of `length` bytes.
void appendFrameLength(std::string& out, std::uint32_t length);

}  // namespace tarnu::editor_link
