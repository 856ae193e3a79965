// The audio-thread entries allocate nothing: a long run of blocks with events, resets and
// view queries on several instances under the allocation probe.
#include <gtest/gtest.h>

#include <cstdint>

#include "alloc_counter.h"
#include "kernel_session.h"

namespace {

TEST(Realtime, ProcessingWithEventsAllocatesNothing) {
  const KernelAbi abi = kernelAbi();
  abi.runtimeInit();
  KernelInstance plain, full;
  ASSERT_TRUE(plain.open());
  ASSERT_TRUE(full.open());
  for (std::uint32_t p : {17u, 19u, 21u}) ASSERT_EQ(full.push(0, p, 1), 0);

  std::uint64_t seed = 0x9E3779B97F4A7C15u;
  auto next = [&seed] {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  long failures = 0;
  tarnu_test::AllocProbe probe;
  for (int block = 0; block < 3000; ++block) {
    for (KernelInstance* k : {&plain, &full}) {
      for (int i = 0; i < 256; ++i) k->in[i] = static_cast<float>(static_cast<std::int64_t>(next() % 2001) - 1000) / 1000.0f;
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
  EXPECT_EQ(probe.count(), 0);
  EXPECT_EQ(failures, 0);
}

}  // namespace
