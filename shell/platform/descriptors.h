// The descriptors that join this process to its children: socket pairs and pipes, reads and
// writes that never wait (or wait a bounded time), and closing.
#pragma once

#include <cstddef>

namespace tarnu::platform {

// A connected pair of local stream sockets, both ends close-on-exec. False when none can be made.
bool openSocketPair(int& here, int& there);

// A pipe, both ends close-on-exec. False when none can be made.
bool openPipe(int& readEnd, int& writeEnd);

void closeDescriptor(int fd);

enum class Transfer {
  kMoved,       // some bytes moved
  kWouldBlock,  // none can move now (or within the time given)
  kEnded,       // the peer has closed its end, or the descriptor failed
};

// Writes what the socket takes now of `length` bytes at `data`; `sent` is how many. Never waits,
// and a peer that has gone raises no SIGPIPE.
Transfer sendNow(int fd, const char* data, std::size_t length, std::size_t& sent);

// Reads what the socket holds now, at most `capacity` bytes into `into`; `received` is how many.
Transfer receiveNow(int fd, char* into, std::size_t capacity, std::size_t& received);

// Waits at most `milliseconds` for `fd` (a pipe, say) to have something to read, then reads at
// most `capacity` bytes of it. kWouldBlock when nothing came in time, or the wait was interrupted.
Transfer readWithin(int fd, char* into, std::size_t capacity, int milliseconds,
                    std::size_t& received);

}  // namespace tarnu::platform
