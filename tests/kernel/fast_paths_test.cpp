// The kernel's shortcuts give the bits of the plain computation: sine and cosine from one
// reduction, the drive sum without its zero taps, and drive and reverb two channels at once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "drive_node.h"
#include "kmath.h"
#include "reverb_node.h"

namespace {

uint64_t bits(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

TEST(SinCos, SameBitsAsSinAndCos) {
  const double inf = std::numeric_limits<double>::infinity();
  const double specials[] = {0.0,
                             -0.0,
                             1e-300,
                             0.7853981633974483,
                             0.7853981633974484,
                             2.356194490192345,
                             1.5707963267948966,
                             -1.5707963267948966,
                             3.141592653589793,
                             1e6,
                             1e22,
                             -1e300,
                             inf,
                             -inf,
                             std::nan("")};
  auto check = [](double x) {
    double s = 0;
    double c = 0;
    kmath::sinCos(x, s, c);
    ASSERT_EQ(bits(s), bits(kmath::sin(x))) << x;
    ASSERT_EQ(bits(c), bits(kmath::cos(x))) << x;
  };
  for (double x : specials) check(x);
  // The delay modulation's angles: 2 pi times a phase in [0, 1), and the crossfade's quarter turn.
  for (int i = 0; i < 20000; ++i) {
    check((i / 20000.0 + i / 20000.0) * 3.141592653589793);
    check(((i / 20000.0) * 3.141592653589793) * 0.5);
  }
}

// The decimation sum as written: every tap, newest sample first, in order.
double referenceSum(const DriveNode& n) {
  double y = 0;
  for (int i = 0; i < WAVESHAPER_FIR_TAPS; ++i) {
    const int slot = (n.writeIndex - 1 - i + 2 * DRIVE_HISTORY_LENGTH) & (DRIVE_HISTORY_LENGTH - 1);
    y = y + static_cast<double>(n.history[slot]) * static_cast<double>(DRIVE_FIR[i]);
  }
  return y;
}

TEST(DriveSum, MatchesEveryTapInOrderThroughNonFiniteSamples) {
  const double inf = std::numeric_limits<double>::infinity();
  // At amount 0 the shaper passes samples through, so 4e38 becomes an infinite float32 that walks
  // through the zero taps; at amount 0.4 an infinite input shapes to NaN.
  const double inputs[] = {0.3,  -0.7, 0.0, -0.0, 4e38, 0.25,         0.5,  -0.1, 0.2,
                           0.9,  -0.4, 0.6, inf,  0.1,  std::nan(""), 0.3,  -0.2, 0.7,
                           0.05, -0.3, 0.4, 0.8,  -0.9, 0.15,         0.35, -0.6};
  for (double amount : {0.0, 0.4}) {
    DriveNode single = initDriveNode(48000);
    DriveNode left = initDriveNode(48000);
    DriveNode right = initDriveNode(48000);
    for (DriveNode* n : {&single, &left, &right}) setDriveAmount(*n, amount);
    const int count = static_cast<int>(sizeof inputs / sizeof inputs[0]);
    for (int i = 0; i < 3 * count; ++i) {
      const double x = inputs[i % count];
      const double other = inputs[(i * 7 + 3) % count];
      const double y = driveNodeTick(single, x);
      ASSERT_EQ(bits(y), bits(referenceSum(single))) << amount << " " << i;
      const StereoPair pair = drivePairTick(left, right, x, other);
      ASSERT_EQ(bits(pair.left), bits(y)) << amount << " " << i;
      ASSERT_EQ(bits(pair.right), bits(referenceSum(right))) << amount << " " << i;
    }
  }
}

TEST(ReverbPair, SameBitsAsTwoSingleTicks) {
  // Left and right tuned apart, sized and damped apart, so every lane keeps to its own node.
  ReverbNode singleL, singleR, pairL, pairR;
  for (ReverbNode* n : {&singleL, &pairL}) ASSERT_TRUE(initReverbNode(*n, 48000));
  for (ReverbNode* n : {&singleR, &pairR}) ASSERT_TRUE(initReverbNode(*n, 49008));
  for (ReverbNode* n : {&singleL, &pairL}) {
    setReverbNodeSize(*n, 0.9);
    setReverbNodeDamping(*n, 0.35);
    setReverbNodeMix(*n, 0.25);
  }
  for (ReverbNode* n : {&singleR, &pairR}) {
    setReverbNodeSize(*n, 0.3);
    setReverbNodeDamping(*n, 0.8);
    setReverbNodeMix(*n, 1);
  }
  uint32_t seed = 7;
  for (int i = 0; i < 6000; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double xL = static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
    const double xR = i == 5000 ? 1e39 : -xL * 0.75;  // late on, an input past float32 range
    const double yL = reverbNodeTick(singleL, xL);
    const double yR = reverbNodeTick(singleR, xR);
    const StereoPair pair = reverbPairTick(pairL, pairR, xL, xR);
    ASSERT_EQ(bits(pair.left), bits(yL)) << i;
    ASSERT_EQ(bits(pair.right), bits(yR)) << i;
  }
}

}  // namespace
