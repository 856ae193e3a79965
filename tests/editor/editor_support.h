// What the editor tests share: the controller rig with the editor's page side, the processes
// this test started, and waiting on a plug frame's run loop.
#pragma once

#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "controller_rig.h"
#include "host/plug_frame.h"

namespace editor_test {

// Children of this process running `program` (by its command name), zombies included.
inline std::vector<pid_t> childrenNamed(const std::string& program) {
    std::vector<pid_t> out;
    DIR* proc = opendir("/proc");
    if (!proc)
        return out;
    while (dirent* entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0)
            continue;
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string line;
        std::getline(stat, line);
        const std::size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        const std::string name = line.substr(open + 1, close - open - 1);
        int ppid = 0;
        char state = 0;
        std::sscanf(line.c_str() + close + 2, "%c %d", &state, &ppid);
        if (ppid == getpid() && program.compare(0, 15, name) == 0)
            out.push_back(pid);
    }
    closedir(proc);
    return out;
}

inline bool waitFor(const std::function<bool()>& done, int milliseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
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
        if (c.kind == kind && c.id == id)
            return true;
    return false;
}

} // namespace editor_test
