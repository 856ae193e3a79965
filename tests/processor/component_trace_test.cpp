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

TEST(ComponentTrace, WritesSetupChunkAndEventLines) {
    // The file is opened once per process, at the engine's first use: name it before that.
    const std::string path = ::testing::TempDir() + "component_trace_" + std::to_string(getpid()) + ".txt";
    std::remove(path.c_str());
    ASSERT_EQ(setenv("TARNU_KERNEL_TRACE", path.c_str(), 1), 0);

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

    std::ifstream file(path);
    ASSERT_TRUE(file.good()) << path;
    std::stringstream text;
    text << file.rdbuf();
    const std::string trace = text.str();
    std::remove(path.c_str());

    auto count = [&](const std::string& pattern) {
        std::regex re(pattern);
        return std::distance(std::sregex_iterator(trace.begin(), trace.end(), re), std::sregex_iterator());
    };
    // Only activation makes a kernel instance: setupProcessing checks the format.
    EXPECT_EQ(count("S this=0x[0-9a-f]+ rate=48000 kernelRate=48000 handle=[1-9][0-9]*\n"), 1) << trace;
    EXPECT_EQ(count("B this=0x[0-9a-f]+ blk=\\d+ off=0 chunk=128 frames=300 events=1\n"), 1) << trace;
    EXPECT_EQ(count("B this=0x[0-9a-f]+ blk=\\d+ off=128 chunk=128 frames=300 events=1\n"), 1);
    EXPECT_EQ(count("B this=0x[0-9a-f]+ blk=\\d+ off=256 chunk=44 frames=300 events=1\n"), 1);
    EXPECT_EQ(count("E this=0x[0-9a-f]+ blk=\\d+ frame=72 kind=1 a=13 value=0.75 src=queue status=0\n"), 1);
    EXPECT_EQ(count("B this=0x[0-9a-f]+ blk=\\d+ off=0 chunk=64 frames=64 events=1\n"), 1);
    EXPECT_EQ(count("E this=0x[0-9a-f]+ blk=\\d+ frame=0 kind=1 a=12 value=0.5 src=queue status=0\n"), 1);
    EXPECT_EQ(count("B this="), 4);
}
