// The process list from /proc/<pid>/stat: "pid (name) state ppid ...", the name possibly holding
// spaces and parentheses of its own, so it runs to the last ')'.
#include "platform/process_list.h"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace tarnu::platform {

std::vector<ProcessEntry> listProcesses() {
  std::vector<ProcessEntry> out;
  DIR* proc = opendir("/proc");
  if (!proc) return out;
  while (const dirent* entry = readdir(proc)) {
    const int pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open ||
        close + 2 > line.size())
      continue;
    ProcessEntry p;
    p.pid = pid;
    p.name = line.substr(open + 1, close - open - 1);
    char state = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &p.parent) != 2) continue;
    out.push_back(std::move(p));
  }
  closedir(proc);
  return out;
}

}  // namespace tarnu::platform
