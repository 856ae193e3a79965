// The check runs the program with its standard error on a pipe, on a thread of its own that
// reads what the dynamic loader says and collects the exit. Every thread is joined before the
// module unloads.
#include "editor/editor_program_check.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "editor/editor_spawn.h"
#include "platform/descriptors.h"

namespace tarnu {

namespace {

// A first call waits this long; loading the toolkit takes longer than that when it loads.
constexpr auto kFirstCallWait = std::chrono::milliseconds(5);
// A check still running after this long is ended and counts as passed.
constexpr int kCheckLimitMs = 5000;
constexpr std::size_t kMostErrorBytes = 4096;

// Why the program could not start, from its exit and what it wrote on standard error.
std::string failureReason(const platform::ChildExit& exit, const std::string& said) {
  std::string why;
  const std::string loader = "error while loading shared libraries: ";
  const std::size_t at = said.find(loader);
  if (at != std::string::npos) {
    const std::size_t from = at + loader.size();
    why = said.substr(from, said.find(':', from) - from);
  } else {
    why = said.substr(0, said.find('\n'));
    if (why.size() > 200) why.resize(200);
    if (why.empty()) why = describeExit(exit);
  }
  return "the editor program cannot start: " + why;
}

struct Check {
  EditorProgramCheck state = EditorProgramCheck::kPending;
  std::string reason;
  std::thread thread;
};

class Checks {
 public:
  ~Checks() {
    std::unique_lock<std::mutex> lock(mutex);
    for (auto& entry : byProgram) {
      if (entry.second->thread.joinable()) {
        std::thread t = std::move(entry.second->thread);
        lock.unlock();
        t.join();
        lock.lock();
      }
    }
  }

  EditorProgramCheck check(const std::string& program, std::string& reason) {
    std::unique_lock<std::mutex> lock(mutex);
    auto found = byProgram.find(program);
    if (found == byProgram.end()) {
      Check* started = start(program);
      changed.wait_for(lock, kFirstCallWait,
                       [&] { return started->state != EditorProgramCheck::kPending; });
      found = byProgram.find(program);
    }
    if (found->second->state == EditorProgramCheck::kFailed) reason = found->second->reason;
    return found->second->state;
  }

 private:
  // Called with the lock held.
  Check* start(const std::string& program) {
    Check* check = byProgram.emplace(program, std::make_unique<Check>()).first->second.get();
    int errors = -1, errorsInChild = -1;
    if (!platform::openPipe(errors, errorsInChild)) {
      check->state = EditorProgramCheck::kPassed;  // no way to ask: let the editor try
      return check;
    }
    std::string spawnProblem;
    const platform::ProcessId pid = spawnEditorCheck(program, errorsInChild, spawnProblem);
    platform::closeDescriptor(errorsInChild);
    if (pid == 0) {
      platform::closeDescriptor(errors);
      check->state = EditorProgramCheck::kFailed;
      check->reason = spawnProblem;
      return check;
    }
    check->thread = std::thread([this, check, pid, errors] {
      std::string said;
      const auto until =
          std::chrono::steady_clock::now() + std::chrono::milliseconds(kCheckLimitMs);
      bool timedOut = false;
      for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
          timedOut = true;
          break;
        }
        char buffer[512];
        std::size_t n = 0;
        const platform::Transfer read =
            platform::readWithin(errors, buffer, sizeof buffer, static_cast<int>(left.count()), n);
        if (read == platform::Transfer::kWouldBlock) continue;
        if (read == platform::Transfer::kEnded)
          break;  // the program exited (or closed its standard error)
        if (said.size() < kMostErrorBytes) said.append(buffer, n);
      }
      platform::closeDescriptor(errors);
      // Still our unreaped child: the id cannot have been reused.
      if (timedOut) platform::killChildProcess(pid);
      platform::ChildExit exit;
      // Collected by the host instead: no news of a failure.
      const bool collected = platform::waitForChildExit(pid, exit) == platform::ChildState::kEnded;
      std::lock_guard<std::mutex> lock(mutex);
      const bool passed = timedOut || !collected ||
                          (exit.how == platform::ChildExit::How::kExited && exit.number == 0);
      check->state = passed ? EditorProgramCheck::kPassed : EditorProgramCheck::kFailed;
      if (!passed) check->reason = failureReason(exit, said);
      changed.notify_all();
    });
    return check;
  }

  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::string, std::unique_ptr<Check>> byProgram;
};

Checks& checks() {
  static Checks all;
  return all;
}

}  // namespace

EditorProgramCheck checkEditorProgram(const std::string& program, std::string& reason) {
  return checks().check(program, reason);
}

}  // namespace tarnu
