// Starting and ending editor processes without ever waiting on one on the host's UI thread.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tarnu {

// The descriptor number the editor process finds its socket on.
constexpr int kEditorChannelFd = 3;

// Starts `program` with `arguments` (argv[1]...), its end of the socket on kEditorChannelFd, the
// host's signal dispositions reset and an environment cleaned of the host's toolkit and loader
// settings. 0 with `reason` set when it cannot be started.
pid_t spawnEditorProcess(const std::string& program, const std::vector<std::string>& arguments,
                         int childSocket, std::string& reason);

// Starts `program --check` as spawnEditorProcess does, its standard error on `errorPipe`.
pid_t spawnEditorCheck(const std::string& program, int errorPipe, std::string& reason);

// The environment an editor process gets from `environment` (NAME=value entries).
std::vector<std::string> editorEnvironment(const char* const* environment);

// Collects the exit of a process whose socket is closed, off the UI thread; one that has not
// ended two seconds later is killed. Every collector is joined before the module unloads.
void reapEditorProcess(pid_t pid);

// "exited with status N", "killed by signal N" for a waitpid status.
std::string describeExit(int status);

} // namespace tarnu
