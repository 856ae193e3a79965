// The drive pair run over a block gives the bits of one drivePairTick per frame, scaled by the
// trim.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "drive_node.h"

namespace {

uint64_t bits(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

struct Pair {
  DriveNode left = initDriveNode(48000);
  DriveNode right = initDriveNode(48000);
};

void expectSameState(const DriveNode& a, const DriveNode& b) {
  EXPECT_EQ(a.writeIndex, b.writeIndex);
  EXPECT_EQ(a.primed, b.primed);
  EXPECT_EQ(bits(a.previousInput), bits(b.previousInput));
  EXPECT_EQ(0, std::memcmp(a.history, b.history, sizeof a.history));
  EXPECT_EQ(0, std::memcmp(a.mirror, b.mirror, sizeof a.mirror));
}

// Runs `blocks` of the given sizes through both forms and compares every sample and the state.
void compare(const std::vector<int>& blocks, double amountL, double amountR, int leftLead,
             const std::vector<double>& specials) {
  Pair byFrame;
  Pair byBlock;
  for (Pair* p : {&byFrame, &byBlock}) {
    setDriveAmount(p->left, amountL);
    setDriveAmount(p->right, amountR);
    // The left node ahead of the right one, so their write positions differ.
    for (int i = 0; i < leftLead; ++i) driveNodeTick(p->left, 0.125 * i);
  }
  const double trim = 0.7943282347242815;
  uint32_t seed = 11;
  int at = 0;
  for (int count : blocks) {
    std::vector<double> l(count), r(count);
    for (int i = 0; i < count; ++i, ++at) {
      seed = seed * 1664525u + 1013904223u;
      l[i] = static_cast<double>(seed >> 8) / 8388608.0 - 1;
      r[i] = -0.6 * l[i];
      if (!specials.empty() && at % 41 == 17) l[i] = specials[(at / 41) % specials.size()];
    }
    std::vector<double> bl = l, br = r;
    drivePairBlock(byBlock.left, byBlock.right, bl.data(), br.data(), count, trim);
    for (int i = 0; i < count; ++i) {
      const StereoPair y = drivePairTick(byFrame.left, byFrame.right, l[i], r[i]);
      ASSERT_EQ(bits(bl[i]), bits(y.left * trim)) << "sample " << at - count + i;
      ASSERT_EQ(bits(br[i]), bits(y.right * trim)) << "sample " << at - count + i;
    }
  }
  expectSameState(byBlock.left, byFrame.left);
  expectSameState(byBlock.right, byFrame.right);
}

TEST(DriveBlock, SameBitsAsFrameByFrame) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::vector<int> blocks;
    double amountL, amountR;
    int leftLead;
    std::vector<double> specials;
  };
  const Case cases[] = {
      {"full blocks from unprimed", {128, 128, 128}, 0.3, 0.3, 0, {}},
      {"odd sizes across the stretch ends",
       {1, 3, 31, 32, 33, 65, 0, 2, 128, 300},
       0.4,
       0.9,
       0,
       {}},
      {"write positions apart", {5, 128, 7, 64}, 1, 0, 3, {}},
      // At amount 0 a value past float32 range shapes to infinity; elsewhere infinity and NaN
      // shape to NaN: the checked sums take over and the history carries them on.
      {"non-finite samples",
       {128, 128, 17, 128},
       0,
       0.5,
       1,
       {4e38, inf, std::nan(""), -inf, 1e300}},
      // Large finite samples either side of 2^100, past which a block's shaping checks its points.
      {"large finite samples",
       {128, 128, 64},
       0,
       1,
       2,
       {1e30, -0x1p100, 0x1.fffffffffffffp99, -3e29}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    compare(c.blocks, c.amountL, c.amountR, c.leftLead, c.specials);
  }
}

}  // namespace
