// Fatal faults: the record handed to the panic sink, and a kernel that refuses all work after
// running out of memory instead of ending the process. Kernel-wide state is one-way here, so
// the whole life of the kernel is one test.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "allocation_gate.h"
#include "kernel_session.h"
#include "trap_record.h"

namespace {

struct SinkLog {
  std::vector<std::string> records;
  int reentryCreates = 0;
};

void recordingSink(void* context, const std::uint8_t* record, std::size_t length, std::uint64_t) {
  auto* log = static_cast<SinkLog*>(context);
  log->records.emplace_back(reinterpret_cast<const char*>(record), length);
  // An entry called from inside the sink already sees the kernel failed.
  log->reentryCreates += static_cast<int>(kernelAbi().create(128, 2, 2, 48000));
}

std::string recordText(const char* message, const char* code, const char* entry) {
  std::uint8_t buffer[TRAP_RECORD_MAX_BYTES];
  const std::size_t length = buildTrapRecord(buffer, message, code, entry);
  return std::string(reinterpret_cast<const char*>(buffer), length);
}

TEST(TrapRecord, Layout) {
  EXPECT_EQ(recordText("zelko: out of memory\n", "ZK4017", "entry"),
            std::string("\x01zelko: out of memory\n\x1FZK4017\x1F") + "entry");
  EXPECT_EQ(recordText("a\x01z\x1F", "ZK4017", ""), std::string("\x01"
                                                                "a z \x1FZK4017\x1F"));
  EXPECT_EQ(recordText("", "ZK4017", "e"), std::string("\x01\x1FZK4019\x1F"
                                                       "e"));
}

TEST(TrapRecord, LongMessagesAreCutToFit) {
  const std::string entry(48, 'e');
  const std::string message(5000, 'm');
  const std::string record = recordText(message.c_str(), "ZK4019", entry.c_str());
  ASSERT_EQ(record.size(), TRAP_RECORD_MAX_BYTES);
  EXPECT_EQ(record.substr(record.size() - 48 - 8), "\x1FZK4019\x1F" + entry);
  EXPECT_EQ(record.find_first_not_of('m', 1), 1u + 2045 - 6 - 48);
}

TEST(KernelFault, OutOfMemoryReportsOnceThenRefusesEverything) {
  const KernelAbi abi = kernelAbi();
  // Before the first initialisation there are no instances at all.
  EXPECT_EQ(abi.create(128, 2, 2, 48000), 0);
  EXPECT_EQ(abi.process(1, 128), 1);

  SinkLog log;
  abi.setPanicSink(recordingSink, &log);
  abi.runtimeInit();
  KernelInstance survivor;
  ASSERT_TRUE(survivor.open());
  ASSERT_EQ(survivor.process(128), 0);  // this thread's last entry is now process

  double handle = -1;
  std::thread setup([&] {
    kernelFailAllocations(3, 1);  // fails inside a reverb, part way through the state
    handle = abi.create(128, 2, 2, 48000);
    kernelFailAllocations(0, 0);
  });
  setup.join();
  EXPECT_EQ(handle, 0);
  ASSERT_EQ(log.records.size(), 1u);
  EXPECT_EQ(log.records[0],
            std::string("\x01zelko: out of memory\n\x1FZK4017\x1F") + TARNU_KERNEL_PREFIX "create");
  EXPECT_EQ(log.reentryCreates, 0);

  // Failed for good: every request is refused, nothing more is reported.
  EXPECT_EQ(abi.create(128, 2, 2, 48000), 0);
  EXPECT_EQ(abi.pushEvent(survivor.handle, 1, 0, 0, 100), 1);
  EXPECT_EQ(abi.process(survivor.handle, 128), 1);
  EXPECT_EQ(abi.reset(survivor.handle), 1);
  EXPECT_EQ(abi.destroy(survivor.handle), 1);
  float* data = nullptr;
  std::size_t length = 99;
  abi.inputView(survivor.handle, &data, &length);
  EXPECT_EQ(length, 0u);
  abi.outputView(survivor.handle, &data, &length);
  EXPECT_EQ(length, 0u);
  abi.runtimeInit();
  abi.collect();
  EXPECT_EQ(abi.create(128, 2, 2, 48000), 0);
  EXPECT_EQ(abi.abiVersion(), 2);
  EXPECT_EQ(log.records.size(), 1u);
  abi.setPanicSink(nullptr, nullptr);
}

}  // namespace
