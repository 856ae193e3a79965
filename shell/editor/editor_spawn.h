// Starting and ending editor processes without ever waiting on one on the host's UI thread.
#pragma once

#include <string>
#include <vector>

#include "platform/child_process.h"

namespace tarnu {

// The descriptor number the editor process finds its socket on.
constexpr int kEditorChannelFd = 3;

// Starts `program` with `arguments` (argv[1]...), its end of the socket on kEditorChannelFd, the
// host's signal dispositions reset and an environment cleaned of the host's toolkit and loader
// settings. 0 with `reason` set when it cannot be started.
platform::ProcessId spawnEditorProcess(const std::string& program,
                                       const std::vector<std::string>& arguments, int childSocket,
                                       std::string& reason);

// Starts `program --check` as spawnEditorProcess does, its standard error on `errorPipe`.
platform::ProcessId spawnEditorCheck(const std::string& program, int errorPipe,
                                     std::string& reason);

// Collects the exit of a process whose socket is closed, off the UI thread; one that has not
// ended two seconds later is killed. Every collector is joined before the module unloads.
void reapEditorProcess(platform::ProcessId pid);

// "exited with status N", "killed by signal N".
std::string describeExit(const platform::ChildExit& exit);

}  // namespace tarnu
