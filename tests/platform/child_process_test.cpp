// Child processes as the editor's plug-in side starts them: one descriptor handed over, only the
// environment given, the host's signal settings left behind; their exits; and the descriptors
// between us and them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/child_environment.h"
#include "platform/child_process.h"
#include "platform/descriptors.h"

namespace {

using namespace tarnu::platform;

// Everything the child writes to the pipe, until it closes its end.
std::string readAll(int fd) {
  std::string said;
  char buffer[256];
  for (;;) {
    std::size_t n = 0;
    const Transfer t = readWithin(fd, buffer, sizeof buffer, 5000, n);
    if (t != Transfer::kMoved) break;
    said.append(buffer, n);
  }
  return said;
}

struct ShellRun {
  std::string said;
  ChildExit exit;
};

// Runs `script` in sh with a pipe's write end as descriptor `inChild`; `ours` first places that
// end on this number in our process too.
ShellRun runShell(const std::string& script, int inChild, int ours = -1) {
  int readEnd = -1, writeEnd = -1;
  EXPECT_TRUE(openPipe(readEnd, writeEnd));
  if (ours >= 0) {
    EXPECT_EQ(dup3(writeEnd, ours, O_CLOEXEC), ours);
    closeDescriptor(writeEnd);
    writeEnd = ours;
  }
  ChildStart how;
  how.program = "/bin/sh";
  how.arguments = {"-c", script};
  how.environment = {"GIVEN=to the child"};
  how.descriptor = writeEnd;
  how.descriptorInChild = inChild;
  StartFailure failure;
  const ProcessId child = startChildProcess(how, failure);
  closeDescriptor(writeEnd);
  ShellRun run;
  EXPECT_GT(child, 0) << failure.error;
  run.said = readAll(readEnd);
  closeDescriptor(readEnd);
  EXPECT_EQ(waitForChildExit(child, run.exit), ChildState::kEnded);
  return run;
}

TEST(ChildProcess, GetsItsDescriptorAndEnvironmentOnly) {
  setenv("TARNU_OURS", "kept from the child", 1);
  // The second case hands over a descriptor that already has the child's number, close-on-exec.
  for (const int ours : {-1, 7}) {
    const ShellRun run = runShell("printf '%s|%s' \"$GIVEN\" \"${TARNU_OURS-unset}\" >&7", 7, ours);
    EXPECT_EQ(run.said, "to the child|unset") << ours;
    EXPECT_EQ(run.exit.how, ChildExit::How::kExited);
    EXPECT_EQ(run.exit.number, 0);
  }
  unsetenv("TARNU_OURS");
}

TEST(ChildProcess, StartsWithDefaultSignalsWhateverTheHostSet) {
  struct sigaction ignore {
  }, before{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGTERM, &ignore, &before);
  sigset_t usr1, mask;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &usr1, &mask);

  const ShellRun ignored = runShell("kill -TERM $$; exit 3", kChildStandardError);
  const ShellRun blocked = runShell("kill -USR1 $$; exit 3", kChildStandardError);

  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  sigaction(SIGTERM, &before, nullptr);
  EXPECT_EQ(ignored.exit.how, ChildExit::How::kSignalled);
  EXPECT_EQ(ignored.exit.number, SIGTERM);
  EXPECT_EQ(blocked.exit.how, ChildExit::How::kSignalled);
  EXPECT_EQ(blocked.exit.number, SIGUSR1);
}

TEST(ChildProcess, ExitsAreCollectedOnceAndOnlyOurs) {
  ChildStart how;
  how.program = "/bin/sh";
  how.arguments = {"-c", "exec sleep 30"};
  StartFailure failure;
  const ProcessId child = startChildProcess(how, failure);
  ASSERT_GT(child, 0) << failure.error;
  ChildExit exit;
  EXPECT_EQ(collectChildExit(child, exit), ChildState::kRunning);
  // 0 would name every child of the process group.
  EXPECT_EQ(collectChildExit(0, exit), ChildState::kUnknown);
  killChildProcess(child);
  EXPECT_EQ(waitForChildExit(child, exit), ChildState::kEnded);
  EXPECT_EQ(exit.how, ChildExit::How::kSignalled);
  EXPECT_EQ(exit.number, SIGKILL);
  EXPECT_EQ(collectChildExit(child, exit), ChildState::kUnknown);

  how.program = "/nonexistent/program";
  EXPECT_EQ(startChildProcess(how, failure), 0);
  EXPECT_FALSE(failure.descriptorUnavailable);
  EXPECT_FALSE(failure.error.empty());
  EXPECT_TRUE(canStartProgram("/bin/sh"));
  EXPECT_FALSE(canStartProgram(how.program));
  EXPECT_FALSE(canStartProgram(""));
}

TEST(ChildEnvironment, DropsTheHostsLoaderAndToolkitSettings) {
  const char* const host[] = {"HOME=/home/a",        "LD_PRELOAD=/host/hook.so",
                              "LD_PRELOADED=yes",    "GTK_PATH=/host/gtk",
                              "GDK_BACKEND=wayland", "GDK_SCALE=2",
                              "DISPLAY=:1",          nullptr};
  const std::vector<std::string> expected = {"HOME=/home/a", "LD_PRELOADED=yes", "DISPLAY=:1",
                                             "GDK_BACKEND=x11", "GDK_DPI_SCALE=1"};
  EXPECT_EQ(userInterfaceChildEnvironment(host), expected);
  EXPECT_EQ(userInterfaceChildEnvironment(nullptr),
            (std::vector<std::string>{"GDK_BACKEND=x11", "GDK_DPI_SCALE=1"}));
}

TEST(Descriptors, NothingWaitsAndAGonePeerRaisesNoSignal) {
  int here = -1, there = -1;
  ASSERT_TRUE(openSocketPair(here, there));
  char buffer[16];
  std::size_t n = 0;
  EXPECT_EQ(receiveNow(here, buffer, sizeof buffer, n), Transfer::kWouldBlock);
  EXPECT_EQ(sendNow(there, "abc", 3, n), Transfer::kMoved);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(receiveNow(here, buffer, sizeof buffer, n), Transfer::kMoved);
  EXPECT_EQ(std::string(buffer, n), "abc");
  closeDescriptor(there);
  EXPECT_EQ(receiveNow(here, buffer, sizeof buffer, n), Transfer::kEnded);
  // Without MSG_NOSIGNAL this would end the test program.
  EXPECT_EQ(sendNow(here, "abc", 3, n), Transfer::kEnded);
  closeDescriptor(here);

  int readEnd = -1, writeEnd = -1;
  ASSERT_TRUE(openPipe(readEnd, writeEnd));
  EXPECT_EQ(readWithin(readEnd, buffer, sizeof buffer, 10, n), Transfer::kWouldBlock);
  closeDescriptor(writeEnd);
  EXPECT_EQ(readWithin(readEnd, buffer, sizeof buffer, 10, n), Transfer::kEnded);
  closeDescriptor(readEnd);
}

}  // namespace
