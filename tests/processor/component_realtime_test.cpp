// The audio thread allocates nothing: many blocks at several rates and sizes, with parameter
// points and 0-frame flushes, under the allocation probe.
#include <vector>

#include <gtest/gtest.h>

#include "alloc_counter.h"
#include "component_rig.h"

using namespace component_test;

TEST(ComponentRealtime, ProbeSeesAllocationsMadeInsideTheModule) {
  ProcessorRig rig;
  ASSERT_TRUE(rig.open()) << rig.error;
  SpeakerArrangement stereo = SpeakerArr::kStereo;
  ASSERT_EQ(rig.audio->setBusArrangements(&stereo, 1, &stereo, 1), kResultOk);
  long count = 0;
  {
    tarnu_test::AllocProbe probe;
    // Setup sizes the converter's buffers inside the module.
    ASSERT_EQ(rig.setup(44100, 4096), kResultOk);
    count = probe.count();
  }
  EXPECT_GT(count, 0);
}

TEST(ComponentRealtime, ProcessNeverAllocates) {
  for (double rate : {44100.0, 48000.0, 96000.0, 8000.0}) {
    for (int32 size : {1, 7, 128, 512, 4096, 16384}) {
      ProcessorRig rig;
      ASSERT_TRUE(rig.open()) << rig.error;
      ASSERT_TRUE(rig.start(rate, size)) << rate << " Hz, " << size;
      StereoBuffers in{size_t(size), 0.25f}, out{size_t(size)};
      in.left[0] = 1.0f;
      const int blocks = size >= 4096 ? 6 : 40;
      long count = 0;
      {
        tarnu_test::AllocProbe probe;
        for (int b = 0; b < blocks; ++b) {
          rig.changes.add(13, 0, b % 2 ? 0.2 : 0.8);
          rig.changes.add(0, size / 2, 0.1 * (b % 10));
          rig.changes.add(3, size - 1, 0.5);
          if (b % 5 == 4) {
            rig.process(0, nullptr, 0, nullptr, 0);
            continue;
          }
          rig.process(size, in.channels, 2, out.channels, 2);
        }
        count = probe.count();
      }
      EXPECT_EQ(count, 0) << rate << " Hz, " << size << "-frame blocks";
    }
  }
}
