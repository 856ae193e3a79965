// The processes running on this machine, as tests and measuring tools look for the editor
// processes a host started.
#pragma once

#include <string>
#include <vector>

namespace tarnu::platform {

struct ProcessEntry {
  int pid = 0;
  int parent = 0;
  std::string name;  // the system's short command name (on Linux at most 15 bytes)
};

// Every process visible to this one, zombies included; empty when the list cannot be read.
std::vector<ProcessEntry> listProcesses();

}  // namespace tarnu::platform
