// The echo's output must not depend on the floating-point mode of the calling thread: hosts
// often run their audio threads with denormals flushed to zero.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "kernel_session.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>

namespace {

constexpr unsigned FLUSH_TO_ZERO = 0x8000;
constexpr unsigned DENORMALS_ARE_ZERO = 0x0040;

// An impulse into long feedback with the dry path off: the tail decays through the subnormal
// range within the run, where a flushing thread would cut it short.
std::vector<float> renderTail(unsigned threadMode) {
  const unsigned saved = _mm_getcsr();
  _mm_setcsr(threadMode);
  std::vector<float> rendered;
  kernelAbi().runtimeInit();
  KernelInstance k;
  if (k.open()) {
    k.push(0, 3, 0.9);  // bounce.feedback
    k.push(0, 12, 0);   // mix.dry
    k.push(0, 13, 1);   // mix.wet
    k.push(0, 11, 1);   // space.bloom
    for (int block = 0; block < 6000; ++block) {
      for (int i = 0; i < 256; ++i) k.in[i] = 0.0f;
      if (block == 0) k.in[0] = k.in[128] = 1e-30f;
      if (k.process(128) != 0) break;
      rendered.insert(rendered.end(), k.out, k.out + 256);
    }
  }
  _mm_setcsr(saved);
  return rendered;
}

TEST(FloatMode, FlushingThreadsHearTheSameTail) {
  const std::vector<float> standard = renderTail(0x1F80);
  const std::vector<float> flushing = renderTail(0x1F80 | FLUSH_TO_ZERO | DENORMALS_ARE_ZERO);
  ASSERT_EQ(standard.size(), 6000u * 256u);
  ASSERT_EQ(flushing.size(), standard.size());
  bool subnormalSeen = false;
  for (float v : standard)
    if (v != 0.0f && v > -1.17549435e-38f && v < 1.17549435e-38f) subnormalSeen = true;
  EXPECT_TRUE(subnormalSeen) << "the scenario no longer reaches the subnormal range";
  EXPECT_EQ(std::memcmp(standard.data(), flushing.data(), standard.size() * sizeof(float)), 0);
  EXPECT_EQ(_mm_getcsr() & (FLUSH_TO_ZERO | DENORMALS_ARE_ZERO), 0u);
}

// Event values in float32's subnormal range, queued and rendered from a flushing thread: the
// dry gain smooths towards the queued value, so a value flushed to 0 would give other bits.
std::vector<float> renderTinyDryGain(unsigned threadMode, double dry) {
  const unsigned saved = _mm_getcsr();
  _mm_setcsr(threadMode);
  std::vector<float> rendered;
  kernelAbi().runtimeInit();
  KernelInstance k;
  if (k.open() && k.push(0, 13, 0) == 0 && k.push(0, 12, dry) == 0) {  // mix.wet 0, mix.dry
    for (int block = 0; block < 1200; ++block) {
      for (int i = 0; i < 256; ++i) k.in[i] = 0.75f;
      if (k.process(128) != 0) break;
      rendered.insert(rendered.end(), k.out, k.out + 256);
    }
  }
  _mm_setcsr(saved);
  return rendered;
}

TEST(FloatMode, SubnormalEventValuesKeepTheirBitsOnFlushingThreads) {
  for (double dry : {1e-40, 1.4e-45, 5.9e-39, 1.1754942e-38}) {
    SCOPED_TRACE(dry);
    const std::vector<float> standard = renderTinyDryGain(0x1F80, dry);
    const std::vector<float> flushing =
        renderTinyDryGain(0x1F80 | FLUSH_TO_ZERO | DENORMALS_ARE_ZERO, dry);
    ASSERT_EQ(standard.size(), 1200u * 256u);
    ASSERT_EQ(flushing.size(), standard.size());
    EXPECT_NE(standard.back(), 0.0f) << "the dry gain no longer reaches the queued value";
    EXPECT_EQ(std::memcmp(standard.data(), flushing.data(), standard.size() * sizeof(float)), 0);
  }
}

TEST(FloatMode, TheCallersModeIsLeftAsItWas) {
  const unsigned saved = _mm_getcsr();
  _mm_setcsr(0x1F80 | FLUSH_TO_ZERO | DENORMALS_ARE_ZERO);
  kernelAbi().runtimeInit();
  KernelInstance k;
  ASSERT_TRUE(k.open());
  EXPECT_EQ(k.process(128), 0);
  EXPECT_EQ(kernelAbi().reset(k.handle), 0);
  EXPECT_EQ(k.push(0, 12, 1e-40), 0);
  const unsigned after = _mm_getcsr();
  _mm_setcsr(saved);
  EXPECT_EQ(after & 0xFFC0, 0x1F80u | FLUSH_TO_ZERO | DENORMALS_ARE_ZERO);
}

}  // namespace
#endif
