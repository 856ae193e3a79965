// The audio-thread entries allocate nothing and make no system call: a long run of blocks
// with events, resets and view queries on two instances, under the allocation probe and, in a
// child process, under strict seccomp (any system call but read, write and exit kills it).
#include <gtest/gtest.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>

#include "alloc_counter.h"
#include "kernel_session.h"

namespace {

// Runs `blocks` blocks on each instance with random input and events; returns the failed calls.
long playBlocks(const KernelAbi& abi, KernelInstance& plain, KernelInstance& full, int blocks) {
  std::uint64_t seed = 0x9E3779B97F4A7C15u;
  auto next = [&seed] {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  long failures = 0;
  for (int block = 0; block < blocks; ++block) {
    for (KernelInstance* k : {&plain, &full}) {
      for (int i = 0; i < 256; ++i)
        k->in[i] = static_cast<float>(static_cast<std::int64_t>(next() % 2001) - 1000) / 1000.0f;
      std::uint32_t frame = 0;
      const int events = static_cast<int>(next() % 6);
      for (int e = 0; e < events; ++e) {
        frame += static_cast<std::uint32_t>(next() % 24);
        if (frame > 127) break;
        const auto parameter = static_cast<std::uint32_t>(next() % 25);
        const double value = static_cast<double>(next() % 30000) / 100.0 - 60.0;
        failures += k->push(frame, parameter, value) != 0;
      }
      failures += k->process(static_cast<std::uint32_t>(block % 7 == 0 ? next() % 129 : 128)) != 0;
      if (block % 500 == 499) failures += abi.reset(k->handle) != 0;
      float* data = nullptr;
      std::size_t length = 0;
      abi.inputView(k->handle, &data, &length);
      abi.outputView(k->handle, &data, &length);
    }
  }
  return failures;
}

class Realtime : public ::testing::Test {
 protected:
  const KernelAbi abi = kernelAbi();
  KernelInstance plain, full;
  void SetUp() override {
    abi.runtimeInit();
    ASSERT_TRUE(plain.open());
    ASSERT_TRUE(full.open());
    for (std::uint32_t p : {17u, 19u, 21u}) ASSERT_EQ(full.push(0, p, 1), 0);
  }
};

TEST_F(Realtime, ProcessingWithEventsAllocatesNothing) {
  long failures = 0;
  {
    tarnu_test::AllocProbe probe;
    failures = playBlocks(abi, plain, full, 3000);
    EXPECT_EQ(probe.count(), 0);
  }
  EXPECT_EQ(failures, 0);
}

TEST_F(Realtime, ProcessingMakesNoSystemCall) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_STRICT) != 0) syscall(SYS_exit, 3);
    const long failures = playBlocks(abi, plain, full, 1000);
    syscall(SYS_exit, failures == 0 ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_FALSE(WIFSIGNALED(status))
      << "killed by signal " << WTERMSIG(status) << ": a system call was made";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
