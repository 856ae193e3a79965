// The kernel trace file: appended to, one line per setup, per chunk and per value or event sent.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "identity_kernel.h"
#include "processor/kernel_engine.h"

namespace {

// The file is chosen at the first use in the process, which is this test's first setup.
const std::string& tracePath() {
  static const std::string path = [] {
    std::string p = "/tmp/tarnu_trace_test_" + std::to_string(getpid()) + ".txt";
    std::ofstream(p) << "earlier line\n";
    setenv("TARNU_KERNEL_TRACE", p.c_str(), 1);
    return p;
  }();
  return path;
}
std::vector<std::string> lines() {
  std::ifstream f(tracePath());
  std::vector<std::string> v;
  for (std::string s; std::getline(f, s);) v.push_back(s);
  return v;
}

TEST(KernelTrace, LinesForSetupChunksAndSentValues) {
  ASSERT_FALSE(tracePath().empty());
  tarnu::KernelEngine engine{identity_kernel::abi()};
  ASSERT_TRUE(engine.setup(48000, 256));
  engine.setParamValue(3, 0.7);
  ASSERT_TRUE(engine.pushParamNormalized(13, 0.25, 130));
  ASSERT_TRUE(engine.pushNoteOn(60, 0.5, 2));
  std::vector<float> l(200), r(200);
  float* out[2] = {l.data(), r.data()};
  engine.processBlock(nullptr, 0, out, 2, 200);

  char self[32];
  std::snprintf(self, sizeof self, "%p", static_cast<void*>(&engine));
  const std::string me = self;
  const std::vector<std::string> expected = {
      "earlier line",
      "S this=" + me + " rate=48000 kernelRate=48000 handle=" + std::to_string(engine.kernelHandle),
      "B this=" + me + " blk=1 off=0 chunk=128 frames=200 events=2",
      "E this=" + me + " blk=1 frame=0 kind=1 a=3 value=0.69999999999999996 src=republish status=0",
      "E this=" + me + " blk=1 frame=2 kind=2 a=60 value=0.5 src=queue status=2",
      "B this=" + me + " blk=1 off=128 chunk=72 frames=200 events=2",
      "E this=" + me + " blk=1 frame=2 kind=1 a=13 value=0.25 src=queue status=0",
  };
  EXPECT_EQ(lines(), expected);

  // The counter advances once per directly processed block.
  engine.processBlock(nullptr, 0, out, 2, 16);
  EXPECT_NE(lines().back().find(" blk=2 off=0 chunk=16 frames=16 events=0"), std::string::npos);
  std::remove(tracePath().c_str());
}

}  // namespace
