// Descriptors on POSIX: socketpair, pipe2, send and recv with MSG_DONTWAIT, poll.
#include "platform/descriptors.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace tarnu::platform {

namespace {

// What a send or recv that gave `n` means; EINTR is retried by the callers.
Transfer transferOf(ssize_t n, std::size_t& moved) {
  if (n > 0) {
    moved = static_cast<std::size_t>(n);
    return Transfer::kMoved;
  }
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Transfer::kWouldBlock;
  return Transfer::kEnded;  // 0: the peer closed its end; EPIPE, ECONNRESET: it is gone
}

}  // namespace

bool openSocketPair(int& here, int& there) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
  here = ends[0];
  there = ends[1];
  return true;
}

bool openPipe(int& readEnd, int& writeEnd) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  readEnd = ends[0];
  writeEnd = ends[1];
  return true;
}

void closeDescriptor(int fd) {
  if (fd >= 0) close(fd);
}

Transfer sendNow(int fd, const char* data, std::size_t length, std::size_t& sent) {
  sent = 0;
  ssize_t n;
  while ((n = send(fd, data, length, MSG_NOSIGNAL | MSG_DONTWAIT)) < 0 && errno == EINTR) {
  }
  return transferOf(n, sent);
}

Transfer receiveNow(int fd, char* into, std::size_t capacity, std::size_t& received) {
  received = 0;
  ssize_t n;
  while ((n = recv(fd, into, capacity, MSG_DONTWAIT)) < 0 && errno == EINTR) {
  }
  return transferOf(n, received);
}

Transfer readWithin(int fd, char* into, std::size_t capacity, int milliseconds,
                    std::size_t& received) {
  received = 0;
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, milliseconds) <= 0) return Transfer::kWouldBlock;
  const ssize_t n = read(fd, into, capacity);
  if (n < 0 && errno == EINTR) return Transfer::kWouldBlock;
  return transferOf(n, received);
}

}  // namespace tarnu::platform
