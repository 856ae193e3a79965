// Every fast path of the rate converter (the baseline build and, where the processor has it, the
// AVX2 one) against the plain per-frame reference, bit for bit: random signals with non-finite,
// huge and subnormal stretches, rates from 8 kHz to 4 MHz with odd ratios, random block sizes and
// channel layouts, and the edges of the held ranges after every start and reset.
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "processor/host_rate.h"
#include "processor/rate_converter.h"
#include "rate_converter_reference.h"

namespace {

namespace reference = rate_converter_reference;
using tarnu::RateConverter;
using tarnu::RateFraction;

// The same value to the bit. Which NaN an operation passes on when both of its operands are NaN
// is left open by IEEE 754 (x86 passes on the first, and a compiler may swap the operands of a
// commutative add), so a NaN matches any NaN; a NaN where a number belongs still fails.
::testing::AssertionResult same(float got, float expect) {
  uint32_t g, e;
  std::memcpy(&g, &got, sizeof g);
  std::memcpy(&e, &expect, sizeof e);
  if (g == e || (std::isnan(got) && std::isnan(expect))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << std::hexfloat << got << " (0x" << std::hex << g << ") where the reference gives "
         << expect << " (0x" << e << ")";
}

// A block of one of several kinds: ordinary noise, noise with NaN, infinities and values near the
// float range's top scattered in, subnormal noise, noise up to the float range's top (whose
// filtered values may round past it), or silence.
void fill(std::mt19937_64& random, std::vector<float>& block) {
  const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::max(),
                            1e30f,
                            -3e37f,
                            std::numeric_limits<float>::denorm_min()};
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  const int kind = static_cast<int>(random() % 8);
  for (float& x : block) {
    x = noise(random);
    if (kind == 0 && random() % 64 == 0) x = specials[random() % 8];
    if (kind == 1) x *= 1e-39f;
    if (kind == 2) x = 0.0f;
    if (kind == 3) x *= std::numeric_limits<float>::max();
  }
}

// One converter per fast path, fed the same blocks, beside the reference fed the whole history.
class Session {
 public:
  Session(RateFraction rate, int maxBlock, bool avx2) : rate_(rate), maxBlock_(maxBlock) {
    paths_.resize(avx2 ? 2 : 1);
    for (size_t i = 0; i < paths_.size(); ++i) {
      EXPECT_TRUE(paths_[i].configure(rate, maxBlock));
      paths_[i].avx2 = i == 1;
    }
  }

  // The converters start again from position 0, as after a failed block.
  void reset() {
    for (RateConverter& c : paths_) c.resetPositions();
    for (std::vector<float>* h : {&inL_, &inR_, &outL_, &outR_}) h->clear();
  }

  void block(std::mt19937_64& random, int frames) {
    std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    fill(random, left);
    fill(random, right);
    // Stereo mostly; one channel, no array and a null channel leave silence where input is missing.
    const int inputLayout = static_cast<int>(random() % 6);
    const float* twoIn[2] = {left.data(), right.data()};
    const float* nullLeft[2] = {nullptr, right.data()};
    const float* const* inputs = inputLayout == 3 ? nullLeft : inputLayout == 4 ? nullptr : twoIn;
    const int inputChannels = inputLayout == 2 ? 1 : inputLayout == 4 ? 0 : 2;
    const bool leftHeld = inputLayout != 3 && inputLayout != 4;
    const bool rightHeld = inputLayout < 2 || inputLayout == 3 || inputLayout == 5;
    for (int i = 0; i < frames; ++i) {
      inL_.push_back(leftHeld ? left[i] : 0.0f);
      inR_.push_back(rightHeld ? right[i] : 0.0f);
    }

    // To the kernel rate.
    const RateConverter& first = paths_[0];
    const uint64_t next = first.kernelInputPosition;
    std::vector<uint32_t> produced(paths_.size());
    for (size_t p = 0; p < paths_.size(); ++p)
      ASSERT_TRUE(paths_[p].beginBlock(inputs, inputChannels, frames, &produced[p]));
    std::vector<float> expectL, expectR;
    reference::toKernel(inL_, inR_, static_cast<int64_t>(first.inputFifoStart),
                        static_cast<int64_t>(first.inputFifoFill), next, first.fifoFrames, rate_,
                        first.inputFilterTable.get(), expectL, expectR);
    for (size_t p = 0; p < paths_.size(); ++p) {
      SCOPED_TRACE(p ? "AVX2" : "baseline");
      ASSERT_EQ(produced[p], expectL.size());
      for (size_t i = 0; i < expectL.size(); ++i) {
        ASSERT_TRUE(same(paths_[p].kernelInputChannel(0)[i], expectL[i]))
            << "kernel frame " << next + i;
        ASSERT_TRUE(same(paths_[p].kernelInputChannel(1)[i], expectR[i]))
            << "kernel frame " << next + i;
      }
    }

    // The kernel's output stands in as more noise, appended in chunks of at most 128 frames.
    std::vector<float> kernelL(expectL.size()), kernelR(expectL.size());
    fill(random, kernelL);
    fill(random, kernelR);
    for (size_t at = 0; at < kernelL.size(); at += 128) {
      const uint32_t n = static_cast<uint32_t>(std::min<size_t>(128, kernelL.size() - at));
      for (RateConverter& c : paths_)
        ASSERT_TRUE(c.appendKernelOutput(&kernelL[at], &kernelR[at], n));
    }
    outL_.insert(outL_.end(), kernelL.begin(), kernelL.end());
    outR_.insert(outR_.end(), kernelR.begin(), kernelR.end());

    // Back to the host rate: two, one or three output channels (the third takes the left), or a
    // null channel that is skipped.
    const int outputLayout = static_cast<int>(random() % 4);
    const int outputChannels = outputLayout == 0 ? 1 : outputLayout == 1 ? 3 : 2;
    const int64_t heldStart = static_cast<int64_t>(first.outputFifoStart);
    const int64_t heldFill = static_cast<int64_t>(first.outputFifoFill);
    const uint64_t hostFrame = first.hostOutputPosition;
    const float untouched = -7.0f;
    for (size_t p = 0; p < paths_.size(); ++p) {
      SCOPED_TRACE(p ? "AVX2" : "baseline");
      std::vector<std::vector<float>> out(
          3, std::vector<float>(static_cast<size_t>(frames), untouched));
      float* channels[3] = {out[0].data(), outputLayout == 3 ? nullptr : out[1].data(),
                            out[2].data()};
      paths_[p].endBlock(channels, outputChannels, frames);
      for (int j = 0; j < 3; ++j) {
        const bool written = j < outputChannels && channels[j] != nullptr;
        const std::vector<float>& source = j == 1 ? outR_ : outL_;
        for (int i = 0; i < frames; ++i) {
          const float expect = written
                                   ? reference::toHost(source, heldStart, heldFill, hostFrame + i,
                                                       rate_, first.outputFilterTable.get())
                                   : untouched;
          ASSERT_TRUE(same(out[j][i], expect))
              << "channel " << j << ", host frame " << hostFrame + i;
        }
      }
    }
  }

  int maxBlock() const { return maxBlock_; }

 private:
  RateFraction rate_;
  int maxBlock_;
  std::vector<RateConverter> paths_;
  std::vector<float> inL_, inR_;    // host input since the last start, by absolute host frame
  std::vector<float> outL_, outR_;  // kernel output since the last start, by absolute kernel frame
};

TEST(ConverterReference, EveryFastPathGivesTheReferenceBits) {
  __builtin_cpu_init();
  const bool avx2 = __builtin_cpu_supports("avx2") != 0;
  std::mt19937_64 random(20261219);
  // The common rates, the ends of the range, rates a hair from 48 kHz and from each other, and
  // random rates whose micro-hertz fractions reduce to large odd terms.
  std::vector<double> rates = {8000,  11025,    22050,          44100,   48000,
                               88200, 96000,    192000,         4000000, 47999,
                               48001, 8000.001, 3999999.999999, 44100.5, 1234567.891};
  std::uniform_real_distribution<double> octave(0.0, std::log2(4000000.0 / 8000.0));
  for (int i = 0; i < 10; ++i)
    rates.push_back(std::round(8000.0 * std::exp2(octave(random)) * 1e6) / 1e6);

  for (double rate : rates) {
    RateFraction fraction{};
    ASSERT_TRUE(tarnu::hostRateFraction(rate, &fraction));
    const int maxBlocks[] = {1, 37, 512, 4096};
    const int maxBlock = maxBlocks[random() % 4];
    SCOPED_TRACE(std::to_string(rate) + " Hz (" + std::to_string(fraction.num) + "/" +
                 std::to_string(fraction.den) + "), blocks up to " + std::to_string(maxBlock));
    Session session(fraction, maxBlock, avx2);
    // About a second of audio (48000 to 400000 host frames), in blocks of every size up to the
    // largest.
    const int hostFrames = static_cast<int>(std::min(std::max(rate, 48000.0), 400000.0));
    for (int at = 0; at < hostFrames;) {
      const int frames = 1 + static_cast<int>(random() % static_cast<uint64_t>(session.maxBlock()));
      if (random() % 40 == 0) session.reset();
      session.block(random, frames);
      if (::testing::Test::HasFatalFailure()) return;
      at += frames;
    }
  }
}

// Three taps of one frame carry products +H and −H that cancel exactly and a small s, every other
// tap 0: summed in the defined order the frame comes out as s or as 0 depending on where the three
// fall, and a different grouping or order of the sums gives the other. Random signals cannot show
// the order (a last-bit difference in the double sum seldom survives the float rounding); these do.
TEST(ConverterReference, CancellingTapsShowTheSumOrder) {
  __builtin_cpu_init();
  const bool avx2 = __builtin_cpu_supports("avx2") != 0;
  RateFraction rate{};
  ASSERT_TRUE(tarnu::hostRateFraction(44100, &rate));
  const int frames = 200;
  const int taps[] = {5, 6, 7, 8, 9, 10, 12, 16};  // all four partial sums, and three taps of one
  std::vector<RateConverter> paths(avx2 ? 2 : 1);
  for (size_t p = 0; p < paths.size(); ++p) {
    ASSERT_TRUE(paths[p].configure(rate, frames));
    paths[p].avx2 = p == 1;
  }
  const RateConverter& first = paths[0];

  // The probed frame each way: near the middle, its row well away from the table's ends so that
  // every tap weighs.
  auto middleFrame = [](auto positionOf) {
    for (size_t i = 0;; ++i) {
      const reference::Position at = positionOf(i);
      if (at.centre >= 40 && at.row >= 256 && at.row < 768) return std::make_pair(i, at);
    }
  };
  const auto [target, in] =
      middleFrame([&](size_t k) { return reference::kernelFramePosition(k, rate); });
  const reference::Position out =
      middleFrame([&](size_t h) { return reference::hostFramePosition(h, rate); }).second;
  const float* inRow = first.inputFilterTable.get() + in.row * reference::kTaps;
  const float* outRow = first.outputFilterTable.get() + out.row * reference::kTaps;

  // Zeros but for the three taps of `at` in `row`; the cancelling pair scaled far above s = 1.
  auto probe = [](std::vector<float>& signal, reference::Position at, const float* row, int plus,
                  int minus, int small) {
    std::fill(signal.begin(), signal.end(), 0.0f);
    int scale = 0;
    std::frexp(static_cast<double>(row[small]) / (static_cast<double>(row[plus]) * row[minus]),
               &scale);
    signal[static_cast<size_t>(at.centre - 15 + plus)] = std::ldexp(row[minus], scale + 70);
    signal[static_cast<size_t>(at.centre - 15 + minus)] = -std::ldexp(row[plus], scale + 70);
    signal[static_cast<size_t>(at.centre - 15 + small)] = 1.0f;
  };

  int cancelledFirst = 0, absorbedFirst = 0;  // arrangements the defined order makes s, or 0
  for (int plus : taps)
    for (int minus : taps)
      for (int small : taps) {
        if (plus == minus || plus == small || minus == small) continue;
        SCOPED_TRACE("+H at tap " + std::to_string(plus) + ", -H at " + std::to_string(minus) +
                     ", s at " + std::to_string(small));
        // To the kernel rate: the probe in the host input.
        std::vector<float> input(frames);
        probe(input, in, inRow, plus, minus, small);
        const float* inputs[2] = {input.data(), input.data()};
        std::vector<float> expect, unused;
        reference::toKernel(input, input, 0, frames, 0, first.fifoFrames, rate,
                            first.inputFilterTable.get(), expect, unused);
        ASSERT_LT(target, expect.size());
        (expect[target] == 0.0f ? absorbedFirst : cancelledFirst) += 1;
        for (size_t p = 0; p < paths.size(); ++p) {
          SCOPED_TRACE(p ? "AVX2" : "baseline");
          paths[p].resetPositions();
          uint32_t produced = 0;
          ASSERT_TRUE(paths[p].beginBlock(inputs, 2, frames, &produced));
          ASSERT_EQ(produced, expect.size());
          for (size_t i = 0; i < expect.size(); ++i)
            ASSERT_TRUE(same(paths[p].kernelInputChannel(0)[i], expect[i])) << "kernel frame " << i;
        }

        // Back to the host rate: the probe in the kernel output.
        std::vector<float> kernel(expect.size());
        probe(kernel, out, outRow, plus, minus, small);
        const auto held = static_cast<int64_t>(kernel.size());
        for (size_t p = 0; p < paths.size(); ++p) {
          SCOPED_TRACE(p ? "AVX2" : "baseline");
          ASSERT_TRUE(paths[p].appendKernelOutput(kernel.data(), kernel.data(),
                                                  static_cast<uint32_t>(held)));
          std::vector<float> host(frames);
          float* outputs[1] = {host.data()};
          paths[p].endBlock(outputs, 1, frames);
          for (int i = 0; i < frames; ++i)
            ASSERT_TRUE(same(host[i], reference::toHost(kernel, 0, held, static_cast<uint64_t>(i),
                                                        rate, first.outputFilterTable.get())))
                << "host frame " << i;
        }
      }
  EXPECT_GT(cancelledFirst, 0);
  EXPECT_GT(absorbedFirst, 0);
}

}  // namespace
