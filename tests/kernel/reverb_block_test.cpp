// The reverb pair run over a block gives the bits of one reverbPairTick per frame, across the
// points where its rings wrap.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "reverb_node.h"

namespace {

uint64_t bits(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

struct Pair {
  ReverbNode left;
  ReverbNode right;
};

// Left and right tuned, sized, damped and mixed apart, so each lane keeps to its own node.
void build(Pair& p) {
  ASSERT_TRUE(initReverbNode(p.left, 48000));
  ASSERT_TRUE(initReverbNode(p.right, 49008));
  setReverbNodeSize(p.left, 0.9);
  setReverbNodeDamping(p.left, 0.35);
  setReverbNodeMix(p.left, 0.25);
  setReverbNodeSize(p.right, 0.3);
  setReverbNodeDamping(p.right, 0.8);
  setReverbNodeMix(p.right, 1);
}

void expectSameState(const ReverbNode& a, const ReverbNode& b) {
  const Float32Buffer* ra[] = {&a.comb1, &a.comb2, &a.comb3, &a.comb4, &a.allpass1, &a.allpass2};
  const Float32Buffer* rb[] = {&b.comb1, &b.comb2, &b.comb3, &b.comb4, &b.allpass1, &b.allpass2};
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(
        0, std::memcmp(ra[k]->samples.get(), rb[k]->samples.get(), ra[k]->length * sizeof(float)))
        << k;
  const int ia[] = {a.comb1Index, a.comb2Index,    a.comb3Index,
                    a.comb4Index, a.allpass1Index, a.allpass2Index};
  const int ib[] = {b.comb1Index, b.comb2Index,    b.comb3Index,
                    b.comb4Index, b.allpass1Index, b.allpass2Index};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(ia[k], ib[k]) << k;
  EXPECT_EQ(bits(a.comb1Store), bits(b.comb1Store));
  EXPECT_EQ(bits(a.comb4Store), bits(b.comb4Store));
}

TEST(ReverbBlock, SameBitsAsFrameByFrame) {
  Pair byFrame;
  Pair byBlock;
  build(byFrame);
  build(byBlock);
  // Block sizes that put ring ends inside blocks, on their edges and in one-frame blocks; the
  // shortest ring (245 samples) wraps many times over.
  const int sizes[] = {128, 117, 1, 0, 64, 245, 3, 128, 2, 250, 128, 1700, 31};
  uint32_t seed = 5;
  int at = 0;
  for (int count : sizes) {
    std::vector<double> l(count), r(count);
    for (int i = 0; i < count; ++i, ++at) {
      seed = seed * 1664525u + 1013904223u;
      l[i] = static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
      r[i] = at == 2000 ? 1e39 : -l[i] * 0.75;  // one input past float32 range
    }
    std::vector<double> bl = l, br = r;
    reverbPairBlock(byBlock.left, byBlock.right, bl.data(), br.data(), count);
    for (int i = 0; i < count; ++i) {
      const StereoPair y = reverbPairTick(byFrame.left, byFrame.right, l[i], r[i]);
      ASSERT_EQ(bits(bl[i]), bits(y.left)) << "sample " << at - count + i;
      ASSERT_EQ(bits(br[i]), bits(y.right)) << "sample " << at - count + i;
    }
  }
  expectSameState(byBlock.left, byFrame.left);
  expectSameState(byBlock.right, byFrame.right);
}

}  // namespace
