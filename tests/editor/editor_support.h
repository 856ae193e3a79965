// What the editor tests share: the controller rig with the editor's page side, the processes
// this test started, and waiting on a plug frame's run loop.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "controller_rig.h"
#include "host/plug_frame.h"
#include "platform/process_list.h"

namespace editor_test {

// Children of this process running `program` (by its command name), zombies included.
inline std::vector<pid_t> childrenNamed(const std::string& program) {
  std::vector<pid_t> out;
  for (const tarnu::platform::ProcessEntry& p : tarnu::platform::listProcesses())
    if (p.parent == getpid() && program.compare(0, 15, p.name) == 0) out.push_back(p.pid);
  return out;
}

inline bool waitFor(const std::function<bool()>& done, int milliseconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

inline std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool sawCall(const std::vector<tarnu::host::HandlerCall>& calls,
                    tarnu::host::HandlerCall::Kind kind, Steinberg::Vst::ParamID id) {
  for (const auto& c : calls)
    if (c.kind == kind && c.id == id) return true;
  return false;
}

}  // namespace editor_test
