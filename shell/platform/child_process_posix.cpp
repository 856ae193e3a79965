// Child processes with posix_spawn (a large host is never forked) and waitpid.
#include "platform/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tarnu::platform {

namespace {

// Starts children with posix_spawn and later turns their wait status into a ChildExit.
// startChildProcess prepares argument, environment and descriptor copies that live until the spawn
// returns, then gives the id to the caller. Both collecting functions go through collect(),
// differing only in whether waitpid may block. No list of children is kept, so the caller must
// remember the id and stop using it once its exit is collected.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  // The pointers lead into the caller's strings, which must stay alive and unchanged while these
  // are used.
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

ChildExit exitOf(int status) {
  ChildExit exit;
  // Signal and exit status may each be read only after their own test; any other status keeps
  // kOther and 0.
  if (WIFSIGNALED(status)) {
    exit.how = ChildExit::How::kSignalled;
    exit.number = WTERMSIG(status);
  } else if (WIFEXITED(status)) {
    exit.how = ChildExit::How::kExited;
    exit.number = WEXITSTATUS(status);
  }
  return exit;
}

// waitpid for one child only: 0 or less would collect any child of the process group.
ChildState collect(ProcessId child, int options, ChildExit& exit) {
  if (child <= 0) return ChildState::kUnknown;
  int status = 0;
  pid_t r;
  while ((r = waitpid(child, &status, options)) < 0 && errno == EINTR) {
  }
  // Happens only with WNOHANG: the child exists but has not ended.
  if (r == 0) return ChildState::kRunning;
  if (r != child) return ChildState::kUnknown;
  exit = exitOf(status);
  return ChildState::kEnded;
}

}  // namespace

ProcessId startChildProcess(const ChildStart& how, StartFailure& failure) {
  // dup2 onto itself would keep the close-on-exec flag: move the descriptor out of the way.
  int source = how.descriptor;
  int moved = -1;
  if (source >= 0 && source == how.descriptorInChild) {
    // The copy gets number 10 or above and is close-on-exec, so the child keeps only the dup2
    // result.
    moved = fcntl(source, F_DUPFD_CLOEXEC, 10);
    if (moved < 0) {
      failure.descriptorUnavailable = true;
      return 0;
    }
    source = moved;
  }

  std::vector<std::string> argumentTexts;
  // argv[0] is by convention the program itself; the caller's arguments follow.
  argumentTexts.push_back(how.program);
  argumentTexts.insert(argumentTexts.end(), how.arguments.begin(), how.arguments.end());
  std::vector<char*> argv = pointersTo(argumentTexts);
  std::vector<std::string> environment = how.environment;
  std::vector<char*> envp = pointersTo(environment);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (source >= 0) posix_spawn_file_actions_adddup2(&actions, source, how.descriptorInChild);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  // Without these flags the mask and the defaults set above would be ignored.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  const int error =
      posix_spawn(&pid, how.program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // The child has its own copy by now; the caller's descriptor stays open and remains the caller's
  // to close.
  if (moved >= 0) close(moved);
  if (error != 0) {
    // posix_spawn returns the error number itself rather than setting errno.
    failure.error = std::strerror(error);
    return 0;
  }
  return pid;
}

ChildState collectChildExit(ProcessId child, ChildExit& exit) {
  return collect(child, WNOHANG, exit);
}

ChildState waitForChildExit(ProcessId child, ChildExit& exit) { return collect(child, 0, exit); }

void killChildProcess(ProcessId child) {
  // kill with 0 or a negative id would reach whole process groups, the host's included.
  if (child > 0) kill(child, SIGKILL);
}

bool canStartProgram(const std::string& program) {
  return !program.empty() && access(program.c_str(), X_OK) == 0;
}

ProcessId currentProcessId() { return getpid(); }

}  // namespace tarnu::platform
