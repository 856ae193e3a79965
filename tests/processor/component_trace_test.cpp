// The kernel trace file named by TARNU_KERNEL_TRACE: a line per setup, per kernel chunk and per
// value sent to the kernel.
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "component_rig.h"

using namespace component_test;

namespace {

// The trace file is opened once per process, at the engine's first use, so every test of this
// process names the same file before that and reads what was appended while it ran.
class ComponentTrace : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(setenv("TARNU_KERNEL_TRACE", path().c_str(), 1), 0);
    std::ifstream file(path(), std::ios::ate);
    start = file.good() ? static_cast<std::streamoff>(file.tellg()) : 0;
  }

  static void TearDownTestSuite() { std::remove(path().c_str()); }

  static const std::string& path() {
    static const std::string name =
        ::testing::TempDir() + "component_trace_" + std::to_string(getpid()) + ".txt";
    return name;
  }

  std::string appended() const {
    std::ifstream file(path());
    file.seekg(start);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  std::streamoff start = 0;
};

long count(const std::string& trace, const std::string& pattern) {
  std::regex re(pattern);
  return std::distance(std::sregex_iterator(trace.begin(), trace.end(), re),
                       std::sregex_iterator());
}

}  // namespace

TEST_F(ComponentTrace, WritesSetupChunkAndEventLines) {
  ProcessorRig rig;
  ASSERT_TRUE(rig.open()) << rig.error;
  ASSERT_TRUE(rig.start(48000, 512));
  StereoBuffers buffers(300);
  rig.changes.add(13, 200, 0.75);
  ASSERT_EQ(rig.process(300, buffers.channels, 2, buffers.channels, 2), kResultOk);
  // A flush calls the kernel not at all; its point goes with the next block, at frame 0.
  rig.changes.add(12, 0, 0.5);
  ASSERT_EQ(rig.process(0, nullptr, 0, nullptr, 0), kResultOk);
  ASSERT_EQ(rig.process(64, buffers.channels, 2, buffers.channels, 2), kResultOk);
  rig.close();

  const std::string trace = appended();
  auto count = [&](const std::string& pattern) { return ::count(trace, pattern); };
  // Only activation makes a kernel instance: setupProcessing checks the format.
  EXPECT_EQ(count("S this=0x[0-9a-f]+ rate=48000 kernelRate=48000 handle=[1-9][0-9]*\n"), 1)
      << trace;
  EXPECT_EQ(count("B this=0x[0-9a-f]+ blk=\\d+ off=0 chunk=128 frames=300 events=1\n"), 1) << trace;
  EXPECT_EQ(count("B this=0x[0-9a-f]+ blk=\\d+ off=128 chunk=128 frames=300 events=1\n"), 1);
  EXPECT_EQ(count("B this=0x[0-9a-f]+ blk=\\d+ off=256 chunk=44 frames=300 events=1\n"), 1);
  EXPECT_EQ(
      count("E this=0x[0-9a-f]+ blk=\\d+ frame=72 kind=1 a=13 value=0.75 src=queue status=0\n"), 1);
  EXPECT_EQ(count("B this=0x[0-9a-f]+ blk=\\d+ off=0 chunk=64 frames=64 events=1\n"), 1);
  EXPECT_EQ(count("E this=0x[0-9a-f]+ blk=\\d+ frame=0 kind=1 a=12 value=0.5 src=queue status=0\n"),
            1);
  EXPECT_EQ(count("B this="), 4);
}

// A point in a 0-frame block reaches the kernel once, with the next block; so does a point the
// converter carried over past the flush, on its own frame rather than early at frame 0.
TEST_F(ComponentTrace, FlushedAndCarriedOverPointsReachTheKernelOnce) {
  for (double rate : {48000.0, 44100.0}) {
    SCOPED_TRACE(rate);
    const std::streamoff before = start;
    {
      ProcessorRig rig;
      ASSERT_TRUE(rig.open()) << rig.error;
      ASSERT_TRUE(rig.start(rate, 512));
      StereoBuffers buffers(512);
      for (int i = 0; i < 4; ++i)
        ASSERT_EQ(rig.process(512, buffers.channels, 2, buffers.channels, 2), kResultOk);
      rig.changes.add(12, 500, 0.25);  // converted, its kernel frame is not rendered yet
      ASSERT_EQ(rig.process(512, buffers.channels, 2, buffers.channels, 2), kResultOk);
      rig.changes.add(13, 0, 0.75);
      ASSERT_EQ(rig.process(0, nullptr, 0, nullptr, 0), kResultOk);
      for (int i = 0; i < 4; ++i)
        ASSERT_EQ(rig.process(512, buffers.channels, 2, buffers.channels, 2), kResultOk);
      rig.close();
    }
    const std::string trace = appended();
    start = before + static_cast<std::streamoff>(trace.size());
    EXPECT_EQ(count(trace, "E [^\n]* a=12 value=0.25 src=queue status=0\n"), 1) << trace;
    EXPECT_EQ(count(trace, "E [^\n]* a=13 value=0.75 src=queue status=0\n"), 1) << trace;
    EXPECT_EQ(count(trace, "E [^\n]* src=republish"), 0) << trace;
  }
}
