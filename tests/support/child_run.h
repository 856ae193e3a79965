// Runs a piece of a test in a child process, so a test can watch what the piece costs and survive
// what it does: its result text, its wall time, its peak memory (getrusage of the child) and
// whether it ended by itself before a deadline (it is killed otherwise).
#pragma once

#include <chrono>
#include <csignal>
#include <functional>
#include <string>

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnu::test {

// Memory bounds in tests are multiplied by this: the sanitizers' shadow memory, redzones and
// quarantine take room of their own.
#if defined(__SANITIZE_THREAD__)
constexpr long kMemoryBoundScale = 8;
#elif defined(__SANITIZE_ADDRESS__)
constexpr long kMemoryBoundScale = 3;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr long kMemoryBoundScale = 8;
#elif __has_feature(address_sanitizer)
constexpr long kMemoryBoundScale = 3;
#else
constexpr long kMemoryBoundScale = 1;
#endif
#else
constexpr long kMemoryBoundScale = 1;
#endif

struct ChildRun {
  bool finished = false;  // ended by itself, with exit status 0, before the deadline
  std::string output;     // what the body returned
  double seconds = 0;
  long peakKiB = 0;  // the child's largest resident set, inherited pages included
};

inline ChildRun runInChild(const std::function<std::string()>& body, double deadlineSeconds) {
  ChildRun run;
  int fds[2];
  if (::pipe(fds) != 0) return run;
  const auto started = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return run;
  }
  if (pid == 0) {
    ::close(fds[0]);
    const std::string out = body();
    size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
      if (n <= 0) ::_exit(3);
      done += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  bool killed = false;
  for (;;) {
    const double left =
        deadlineSeconds -
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (left <= 0) {
      ::kill(pid, SIGKILL);
      killed = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    run.output.append(buffer, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  run.peakKiB = usage.ru_maxrss;
  run.finished = !killed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

}  // namespace tarnu::test
