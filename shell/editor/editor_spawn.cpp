// Editor processes started as the platform starts children, and collector threads for the exits.
#include "editor/editor_spawn.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "editor/editor_frames.h"
#include "platform/child_environment.h"

namespace tarnu {

namespace {

// Starts editor children with one descriptor passed in and collects their exits in the background.
// Both spawn functions go through spawnWithDescriptor and differ in the arguments and the
// descriptor number in the child. An id given to reapEditorProcess gets its own thread in the one
// shared Collectors list; that thread polls, kills the child if it must, and sets done as its last
// act. A later add or the list's destructor then joins it.
struct Collector {
  std::thread thread;
  std::atomic<bool> done{false};
};

class Collectors {
 public:
  // A collector that is still polling holds this up until its child has ended, by itself or by the
  // kill.
  ~Collectors() {
    std::lock_guard<std::mutex> lock(mutex);
    for (auto& c : list)
      if (c->thread.joinable()) c->thread.join();
  }

  void add(platform::ProcessId pid) {
    std::lock_guard<std::mutex> lock(mutex);
    // Joins the finished collectors, so the list does not grow with every editor closed. Those
    // still running are stepped over, which keeps this call from waiting on a child.
    for (auto it = list.begin(); it != list.end();) {
      if ((*it)->done) {
        (*it)->thread.join();
        it = list.erase(it);
      } else {
        ++it;
      }
    }
    auto collector = std::make_unique<Collector>();
    Collector* c = collector.get();
    // The thread keeps a plain pointer to its Collector. The list holds unique_ptrs, so the
    // Collector stays where it is when the vector reallocates.
    c->thread = std::thread([pid, c] {
      platform::ChildExit exit;
      // 400 tries with 5 ms between them give the child about 2 seconds to end by itself.
      for (int i = 0; i < 400; ++i) {
        if (platform::collectChildExit(pid, exit) != platform::ChildState::kRunning) {
          c->done = true;
          return;  // collected, or the host collected it first
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      // Still our unreaped child, so the id cannot have been reused.
      platform::killChildProcess(pid);
      // A killed child stays a zombie until it is waited for.
      platform::waitForChildExit(pid, exit);
      c->done = true;
    });
    list.push_back(std::move(collector));
  }

 private:
  std::mutex mutex;
  std::vector<std::unique_ptr<Collector>> list;
};

Collectors& collectors() {
  static Collectors all;
  return all;
}

// Starts `program` with `arguments`, `childFd` on `targetFd` and the editor's environment.
platform::ProcessId spawnWithDescriptor(const std::string& program,
                                        const std::vector<std::string>& arguments, int childFd,
                                        int targetFd, std::string& reason) {
  platform::ChildStart how;
  how.program = program;
  how.arguments = arguments;
  how.environment = platform::userInterfaceChildEnvironment();
  how.descriptor = childFd;
  how.descriptorInChild = targetFd;
  platform::StartFailure failure;
  const platform::ProcessId pid = platform::startChildProcess(how, failure);
  if (pid == 0)
    reason = failure.descriptorUnavailable ? "editor socket unavailable"
                                           : "editor process could not start: " + failure.error;
  return pid;
}

}  // namespace

platform::ProcessId spawnEditorProcess(const std::string& program,
                                       const std::vector<std::string>& arguments, int childSocket,
                                       std::string& reason) {
  return spawnWithDescriptor(program, arguments, childSocket, kEditorChannelFd, reason);
}

platform::ProcessId spawnEditorCheck(const std::string& program, int errorPipe,
                                     std::string& reason) {
  return spawnWithDescriptor(program, {editor_link::kCheckOption}, errorPipe,
                             platform::kChildStandardError, reason);
}

void reapEditorProcess(platform::ProcessId pid) {
  // A failed start returns 0, so its result can be passed here and starts no thread.
  if (pid > 0) collectors().add(pid);
}

std::string describeExit(const platform::ChildExit& exit) {
  switch (exit.how) {
    case platform::ChildExit::How::kSignalled:
      return "killed by signal " + std::to_string(exit.number);
    case platform::ChildExit::How::kExited:
      return "exited with status " + std::to_string(exit.number);
    case platform::ChildExit::How::kOther: break;
  }
  return "ended";
}

}  // namespace tarnu
