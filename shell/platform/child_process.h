// Child processes this process starts: started with one descriptor of ours handed over, their
// exits collected without waiting or with, and this process's own id to name to them.
#pragma once

#include <string>
#include <vector>

namespace tarnu::platform {

// A process id; 0 names no process.
using ProcessId = int;

// The descriptor number of a child's standard error.
constexpr int kChildStandardError = 2;

struct ChildStart {
  std::string program;
  std::vector<std::string> arguments;    // argv[1]...
  std::vector<std::string> environment;  // NAME=value entries, the child's whole environment
  int descriptor = -1;                   // ours, handed to the child...
  int descriptorInChild = -1;            // ...as this number
};

// Why a child did not start: its descriptor could not be handed over, or the system refused to
// start the program (`error`, the system's words).
struct StartFailure {
  bool descriptorUnavailable = false;
  std::string error;
};

// Starts `how.program` without forking this process, with its signal mask empty and every signal
// at its default (a host's blocked or ignored signals would survive the exec). Our other
// descriptors stay ours when they are close-on-exec. 0, with `failure` set, when it cannot start.
ProcessId startChildProcess(const ChildStart& how, StartFailure& failure);

// How a child ended.
struct ChildExit {
  enum class How { kExited, kSignalled, kOther };
  How how = How::kOther;
  int number = 0;  // the exit status, or the signal that ended it
};

enum class ChildState {
  kRunning,  // not ended yet
  kEnded,    // ended, and its exit is now collected: the id may be reused from here on
  kUnknown,  // no unreaped child of ours (collected before, perhaps by the host)
};

// Collects the child's exit if it has ended; never waits.
ChildState collectChildExit(ProcessId child, ChildExit& exit);

// Waits for the child to end and collects its exit: kEnded, or kUnknown.
ChildState waitForChildExit(ProcessId child, ChildExit& exit);

// Ends the child at once. Only for a child not yet collected: a collected id may name another
// process.
void killChildProcess(ProcessId child);

// Whether `program` names a file this process may start.
bool canStartProgram(const std::string& program);

// This process's id.
ProcessId currentProcessId();

}  // namespace tarnu::platform
