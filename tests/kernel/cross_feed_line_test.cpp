// Cross-feed delay line: sizing, setting limits, interpolated and crossfaded reads,
// feedback routing, soft-clipped writes and reset.
#include "cross_feed_line.h"

#include "allocation_gate.h"

#include <gtest/gtest.h>

#include "math/kmath.h"

#include <cmath>
#include <new>
#include <random>
#include <vector>

namespace {

// Checks a stereo delay line whose two rings feed back into themselves and into each other. A tick
// reads a delayed sample from both rings, mixes those reads into the input by the straight and
// cross feedback amounts, filters and soft-clips the sums, stores them at writeIndex and advances
// it. The tests work through the setters, tick the line, and compare the returned pair with ring
// contents they recorded or planted. A changed delay starts a crossfade, so tests that want the
// new delay alone reset the line before ticking it.
constexpr double RATE = 48000;

// Rounds an expected value computed in double to float32, the precision of the rings, so that
// results can be compared exactly.
double f32(double x) { return kmath::float32(x); }

// Gives each test its own line with room for 4 seconds. The fatal assertion in SetUp keeps a test
// body from running on a line whose rings were not allocated.
struct Line : ::testing::Test {
  CrossFeedLine line;
  void SetUp() override { ASSERT_TRUE(initCrossFeedLine(line, RATE, 4)); }
  double n() const { return static_cast<double>(line.bufferL.length); }
  // Identity filters leave only the soft clip between a line's input and what it stores.
  void bypassFilters() {
    // With these in place the stored value can be predicted as x / (|x| + 1), which the exact
    // comparisons below rely on.
    line.highpassL = line.highpassR = line.lowpassL = line.lowpassR = initBiquadNode(RATE);
  }
};

// A ring of `length` samples holding 0, 1, 2, ... so a read names its own position.
Float32Buffer rampRing(std::size_t length) {
  Float32Buffer b;
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value.
  EXPECT_TRUE(allocateFloat32Buffer(b, length));
  for (std::size_t i = 0; i < length; ++i) b.samples[i] = static_cast<float>(i);
  return b;
}

TEST(CrossFeedLineInit, RingLengthFromRateAndLongestDelay) {
  // The lengths fit ceil((seconds + 0.05) * rate) + 4 with seconds held to 0.01 .. 30 and a floor
  // of 8 samples. At 48000 and 4 s that is 192000 + 2400 + 4 = 194404; at rate 10 and 1 s it is
  // ceil(10.5) + 4 = 15; at rate 10 and 0 s the sum is only 5, so the floor applies.
  struct Case {
    double rate, seconds;
    std::size_t length;
  } cases[] = {
      {48000, 4, 194404}, {48000, 100, 1442404}, {48000, 0, 2884}, {10, 1, 15}, {10, 0, 8}};
  for (const Case& c : cases) {
    CrossFeedLine l;
    ASSERT_TRUE(initCrossFeedLine(l, c.rate, c.seconds));
    EXPECT_EQ(l.bufferL.length, c.length) << c.rate << " " << c.seconds;
    EXPECT_EQ(l.bufferR.length, c.length);
    EXPECT_EQ(l.maxDelaySamples, static_cast<double>(c.length) - 4);
  }
}

TEST(CrossFeedLineInit, RunningOutOfMemoryIsReportedAndReleasesBothRings) {
  // Failing allocation 0 stops at the first ring. Failing allocation 1 comes after the first ring
  // exists, so that ring must be given back as well.
  for (unsigned failAt : {0u, 1u}) {
    CrossFeedLine l;
    kernelFailAllocations(failAt, 1);
    EXPECT_FALSE(initCrossFeedLine(l, RATE, 4)) << failAt;
    // Disarms the gate so that later allocations, including those of other tests, succeed again.
    kernelFailAllocations(0, 0);
    EXPECT_EQ(l.bufferL.samples, nullptr);
    EXPECT_EQ(l.bufferR.samples, nullptr);
    EXPECT_EQ(l.bufferL.length + l.bufferR.length, 0u);
  }
}

TEST_F(Line, StartsWithTheProcessorsSettings) {
  EXPECT_EQ(line.delayL, 12000);
  EXPECT_EQ(line.delayR, 24000);
  EXPECT_EQ(line.previousDelayL, 12000);
  EXPECT_EQ(line.fadeL, 1);
  EXPECT_EQ(line.fadeR, 1);
  // The crossfade lasts 2304 ticks, which is 48 ms at 48 kHz.
  EXPECT_EQ(line.fadeStep, 1.0 / 2304);
  EXPECT_EQ(line.writeIndex, 0);
  EXPECT_EQ(
      line.straightFeedback + line.crossFeedback + line.modDepth + line.phase + line.phaseStep, 0);
  for (const BiquadNode* f : {&line.highpassL, &line.highpassR}) {
    EXPECT_EQ(f->type, BIQUAD_HIGHPASS);
    EXPECT_EQ(f->frequency, 220);
    EXPECT_EQ(f->q, CROSS_FEED_FILTER_Q);
    EXPECT_NE(f->b0, 1);  // coefficients computed
  }
  for (const BiquadNode* f : {&line.lowpassL, &line.lowpassR}) {
    EXPECT_EQ(f->type, 0);
    EXPECT_EQ(f->frequency, 6000);
    // A computed lowpass has equal outer numerator coefficients; an identity filter, with b0 = 1
    // and b2 = 0, would fail here.
    EXPECT_EQ(f->b2, f->b0);
  }
  // Samples the ring at a stride instead of visiting all 194404 slots.
  for (std::size_t i = 0; i < line.bufferL.length; i += 997)
    ASSERT_EQ(line.bufferL.samples[i], 0.0f);
}

TEST_F(Line, SettersLimitTheirValues) {
  // The lower limit is one sample: 1e-6 s is 0.048 samples and is raised to 1. The upper limit is
  // maxDelaySamples: 10 s would be 480000 samples and is cut to 194404 - 4 = 194400.
  struct Delay {
    double seconds, samples;
  } delays[] = {{0, 1}, {-1, 1}, {1e-6, 1}, {0.25, 12000}, {10, 194400}, {0.0625, 3000}};
  for (const Delay& d : delays) {
    setCrossFeedLineDelay(line, CrossFeedSide::Right, d.seconds);
    EXPECT_EQ(line.delayR, d.samples) << d.seconds;
  }
  EXPECT_EQ(line.delayL, 12000);  // the other side is untouched

  setCrossFeedLineFeedback(line, 2, -1);
  EXPECT_EQ(line.straightFeedback, CROSS_FEED_MAX_FEEDBACK);
  EXPECT_EQ(line.crossFeedback, 0);
  setCrossFeedLineFeedback(line, 0.3, 0.6);
  EXPECT_EQ(line.straightFeedback, 0.3);
  EXPECT_EQ(line.crossFeedback, 0.6);

  // The rate is limited to 40 Hz and kept as cycles per sample, so 60 gives 40 / 48000.
  setCrossFeedLineRate(line, 60);
  EXPECT_EQ(line.phaseStep, 40 / RATE);
  setCrossFeedLineRate(line, -1);
  EXPECT_EQ(line.phaseStep, 0);
  // 0.1 s would be 4800 samples; the depth stops at 2400, the same 0.05 s that the ring length
  // adds on top of the longest delay.
  setCrossFeedLineDepth(line, 0.1);
  EXPECT_EQ(line.modDepth, 2400);
  setCrossFeedLineDepth(line, -1);
  EXPECT_EQ(line.modDepth, 0);

  // Planted by hand, so a setter that rebuilt the filter instead of only recomputing its
  // coefficients would lose it.
  line.highpassL.z1 = 0.5f;
  setCrossFeedLineLowCut(line, 5);
  EXPECT_EQ(line.highpassL.frequency, 10);
  EXPECT_EQ(line.highpassR.frequency, 10);
  EXPECT_EQ(line.highpassL.z1, 0.5) << "filter state survives a cut change";
  const BiquadNode fresh = line.lowpassL;
  setCrossFeedLineHighCut(line, 30000);
  // The upper limit is 0.45 of the sample rate: 0.45 * 48000 = 21600.
  EXPECT_EQ(line.lowpassR.frequency, 21600);
  EXPECT_NE(line.lowpassL.a1, fresh.a1) << "coefficients recomputed";
}

TEST(ReadLine, InterpolatesAndLimitsTheDelay) {
  // On this ramp the expected value is simply the read position, writeIndex - delay, plus 16 when
  // negative. For delay 20, limited to 14, that is 5 - 14 + 16 = 7. The exception is position
  // 15.5, which blends 15 with the 0 at the start: 7.5.
  const Float32Buffer ring = rampRing(16);
  struct Case {
    double writeIndex, delay, value;
  } cases[] = {
      {5, 1, 4},       {5, 0.5, 4},    {5, -3, 4},  // below 1 reads as 1
      {5, 20, 7},      {5, 14, 7},                  // above n - 2 reads as n - 2
      {5, 2.25, 2.75}, {0, 1.5, 14.5}, {0, 1, 15},  // wraps below 0
      {1, 1.5, 7.5},                                // between the last sample and sample 0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readLine(ring, c.writeIndex, c.delay), c.value) << c.writeIndex << " " << c.delay;
  }
  Float32Buffer odd;
  ASSERT_TRUE(allocateFloat32Buffer(odd, 8));
  odd.samples[2] = 0.1f;
  odd.samples[3] = 0.7f;
  // Position 6 - 3.7 = 2.3 lies between samples 2 and 3, so 0.3 of their difference is added to
  // sample 2.
  EXPECT_EQ(readLine(odd, 6, 3.7),
            f32(0.3 * (0.7 - static_cast<double>(0.1f)) + static_cast<double>(0.1f)))
      << "float32 of the blend, the sample at i0 added last";
}

// A position a hair below 0 rounds to exactly n when the length is added; it must read
// sample 0 (what exact arithmetic gives), not the slot one past the ring.
TEST(ReadLine, PositionRoundingUpToTheLengthWrapsToZero) {
  const std::size_t n = 194404;
  Float32Buffer ring;
  // The length leaves the guard slot out, so a read at index n returns the conspicuous 99 instead
  // of touching memory past the array.
  ring.samples.reset(new float[n + 1]());  // one guard slot past the ring
  ring.length = n;
  ring.samples[0] = 0.75f;
  ring.samples[n - 1] = 0.25f;
  ring.samples[n] = 99.0f;
  const double delay =
      14400.000000000002;  // 0.3 s + 1 ulp at 48 kHz: 150 BPM, three quarters of a beat
  // Confirms that the chosen delay triggers the rounding. The difference is about -1.8e-12, while
  // doubles near 194404 are about 2.9e-11 apart, so the sum lands exactly on n.
  ASSERT_EQ(14400.0 - delay + static_cast<double>(n), static_cast<double>(n));
  EXPECT_EQ(readLine(ring, 14400, delay), 0.75);
  EXPECT_EQ(readLine(ring, 14400, 14400), 0.75);  // in-bounds neighbours unchanged
  EXPECT_EQ(readLine(ring, 14400, 14401), 0.25);
  EXPECT_EQ(readLine(ring, 14400, 14400.5), 0.5);
  // The ring's own samples are at most 0.75, so both the guard value and a NaN result would fail
  // this comparison.
  EXPECT_LT(readLine(ring, 14400, NAN), 1.0) << "a NaN delay stays inside the ring";
}

// Reaches the same rounding case through the public setter and tick. The first write goes to slot
// 0 and stores 0.5 / 1.5; after 14400 ticks writeIndex is 14400, and the delay, a hair longer,
// points just below slot 0.
TEST_F(Line, ReachableReadAtTheRingEndReturnsTheFirstWrite) {
  bypassFilters();
  setCrossFeedLineDelay(line, CrossFeedSide::Left, (60.0 / 150) * 0.75);
  ASSERT_EQ(line.delayL, 14400.000000000002);
  resetCrossFeedLine(line);
  crossFeedLineTick(line, 0.5, 0);
  for (int i = 1; i < 14400; ++i) crossFeedLineTick(line, 0, 0);
  ASSERT_EQ(line.writeIndex, 14400);
  EXPECT_EQ(crossFeedLineTick(line, 0, 0).left, f32(0.5 / 1.5));
}

// Expected values are read back from the ring, because the filters and the clip change the input
// before it is stored. Feedback is 0 by default, and 24500 ticks are enough to hear both the 12000
// and the 24000 sample delay without wrapping the ring.
TEST_F(Line, WholeDelayReturnsTheSampleStoredThatManyTicksAgo) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> dist(-1, 1);
  std::vector<float> writtenL, writtenR;
  for (int t = 0; t < 24500; ++t) {
    // Taken before the tick, which moves writeIndex on; the slot written by this tick is the old
    // index.
    const std::size_t w = static_cast<std::size_t>(line.writeIndex);
    const StereoPair wet = crossFeedLineTick(line, dist(rng), dist(rng));
    if (t >= 12000) {
      ASSERT_EQ(wet.left, writtenL[static_cast<std::size_t>(t - 12000)]) << t;
    }
    if (t >= 24000) {
      ASSERT_EQ(wet.right, writtenR[static_cast<std::size_t>(t - 24000)]) << t;
    }
    if (t < 12000) {
      ASSERT_EQ(wet.left, 0);
    }
    EXPECT_EQ(line.lastWetL, wet.left);
    writtenL.push_back(line.bufferL.samples[w]);
    writtenR.push_back(line.bufferR.samples[w]);
  }
}

TEST_F(Line, FractionalDelayLeansOnTheNearerSample) {
  // A float32 sixth is slightly more than 1/6, which makes the delay 4000 samples plus a tiny
  // fraction.
  setCrossFeedLineDelay(line, CrossFeedSide::Left, 0.5 * static_cast<double>(1.0f / 6));
  ASSERT_EQ(line.delayL, 4000.0001192092896);
  resetCrossFeedLine(line);
  std::vector<double> written;
  for (int t = 0; t < 4100; ++t) {
    const std::size_t w = static_cast<std::size_t>(line.writeIndex);
    const double wet = crossFeedLineTick(line, t % 7 == 0 ? 0.9 : -0.2, 0).left;
    // Starts late enough that t - 4001 is a valid index and the recorded samples cover both
    // neighbours.
    if (t > 4001) {
      const double near = written[static_cast<std::size_t>(t - 4000)];
      const double far = written[static_cast<std::size_t>(t - 4001)];
      // The read position is t - 4000.000119, so the sample from 4000 ticks ago gets nearly the
      // whole weight and the one from 4001 ticks ago the remaining 0.000119.
      const double weight = 1 - 0.0001192092896;
      ASSERT_NEAR(wet, f32(near * weight + far * (1 - weight)), 1e-7) << t;
    }
    written.push_back(line.bufferL.samples[w]);
  }
}

TEST_F(Line, DelayChangeCrossfadesWithEqualPower) {
  resetCrossFeedLine(line);
  setCrossFeedLineDelay(line, CrossFeedSide::Left, 0.125);  // 12000 -> 6000 samples
  ASSERT_EQ(line.previousDelayL, 12000);
  ASSERT_EQ(line.fadeL, 0);
  // Ones where the new delay reads during the fade, zeros where the old one does.
  for (std::size_t i = line.bufferL.length - 6000; i < line.bufferL.length - 6000 + 2400; ++i) {
    line.bufferL.samples[i] = 1.0f;
  }
  for (int k = 0; k < 2304; ++k) {
    const double wet = crossFeedLineTick(line, 0, 0).left;
    if (k == 0) {
      ASSERT_EQ(wet, 0) << "the first tick reads the old delay alone";
    }
    // Only the new delay hears ones, so the output is its gain alone: a quarter sine, about 0.707
    // at k = 1152.
    ASSERT_NEAR(wet, std::sin((k / 2304.0) * M_PI / 2), 1e-6) << k;
    if (k == 1000) {
      setCrossFeedLineDelay(line, CrossFeedSide::Left, 0.125);  // same delay: the fade runs on
      ASSERT_EQ(line.previousDelayL, 12000);
    }
  }
  EXPECT_EQ(line.fadeL, 1);
  EXPECT_EQ(crossFeedLineTick(line, 0, 0).left, 1);
  EXPECT_EQ(line.fadeR, 1) << "the other side never faded";

  // A change during a fade drops the older source: the new fade starts from the last delay set.
  setCrossFeedLineDelay(line, CrossFeedSide::Left, 0.25);
  // One tick moves the fade off 0, so the next change really does interrupt a fade in progress.
  crossFeedLineTick(line, 0, 0);
  setCrossFeedLineDelay(line, CrossFeedSide::Left, 0.5);
  EXPECT_EQ(line.previousDelayL, 12000);
  EXPECT_EQ(line.delayL, 24000);
  EXPECT_EQ(line.fadeL, 0);
}

TEST_F(Line, FeedbackCrossesAndStaysStraightThroughTheSoftClip) {
  bypassFilters();
  struct Case {
    // The clip is x / (|x| + 1): 1 gives 1/2 and -3 gives -3/4. The quotient for 1e9 is so close
    // to 1 that float32 rounds it to 1.
    double feed, stored;
  } clips[] = {{1, 0.5}, {-3, -0.75}, {0, 0}, {1e9, f32(1e9 / (1e9 + 1))}};
  for (const Case& c : clips) {
    const std::size_t w = static_cast<std::size_t>(line.writeIndex);
    crossFeedLineTick(line, c.feed, c.feed);
    EXPECT_EQ(line.bufferL.samples[w], c.stored) << c.feed;
    EXPECT_EQ(line.bufferR.samples[w], c.stored) << c.feed;
  }

  resetCrossFeedLine(line);
  setCrossFeedLineFeedback(line, 0.5, 0.25);
  // With writeIndex at 0, a delay of d samples reads slot length - d, so planting a value there
  // sets what the next tick returns.
  line.bufferL.samples[line.bufferL.length - 12000] = 0.5f;    // read now as wetL
  line.bufferR.samples[line.bufferR.length - 24000] = -0.25f;  // read now as wetR
  const StereoPair wet = crossFeedLineTick(line, 0.125, 0);
  ASSERT_EQ(wet.left, 0.5);
  ASSERT_EQ(wet.right, -0.25);
  // Straight feedback 0.5 takes a side's own read and cross feedback 0.25 the other side's. Left
  // is 0.125 + 0.25 - 0.0625 = 0.3125, stored as 0.3125 / 1.3125; on the right -0.125 and 0.125
  // cancel to 0.
  const double yL = 0.125 + ((0.5 * 0.5) + (-0.25 * 0.25));
  const double yR = 0 + ((-0.25 * 0.5) + (0.5 * 0.25));
  EXPECT_EQ(line.bufferL.samples[0], f32(yL / (std::fabs(yL) + 1)));
  EXPECT_EQ(line.bufferR.samples[0], f32(yR / (std::fabs(yR) + 1)));
}

TEST_F(Line, FullFeedbackNeverStoresOne) {
  // Delays of 48 and 72 samples send the signal round the loop hundreds of times in 48000 ticks.
  // The two feedback amounts add up to 1.9, so without the clip the level would keep growing.
  setCrossFeedLineDelay(line, CrossFeedSide::Left, 0.001);
  setCrossFeedLineDelay(line, CrossFeedSide::Right, 0.0015);
  setCrossFeedLineFeedback(line, 0.95, 0.95);
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> dist(-50, 50);
  for (int t = 0; t < 48000; ++t) {
    const std::size_t w = static_cast<std::size_t>(line.writeIndex);
    crossFeedLineTick(line, dist(rng), dist(rng));
    ASSERT_LT(std::fabs(line.bufferL.samples[w]), 1.0f) << t;
    ASSERT_LT(std::fabs(line.bufferR.samples[w]), 1.0f) << t;
  }
}

TEST_F(Line, ResetClearsSignalStateAndRestartsTheLfo) {
  setCrossFeedLineDepth(line, 0.001);  // 48 samples
  setCrossFeedLineRate(line, 3);
  setCrossFeedLineFeedback(line, 0.4, 0.2);
  setCrossFeedLineDelay(line, CrossFeedSide::Left, 0.1);
  // Runs long enough to move the write position, the LFO phase, the filters and the delay fade
  // away from their starting values.
  for (int t = 0; t < 30000; ++t) crossFeedLineTick(line, t % 100 == 0 ? 1 : 0, 0.3);
  resetCrossFeedLine(line);
  EXPECT_EQ(line.writeIndex, 0);
  EXPECT_EQ(line.phase, 0);
  EXPECT_EQ(line.previousDelayL, line.delayL);
  EXPECT_EQ(line.fadeL, 1);
  EXPECT_EQ(line.lastWetL, 0);
  EXPECT_EQ(line.highpassL.z1, 0);
  EXPECT_EQ(line.lowpassR.z2, 0);
  EXPECT_EQ(line.modDepth, 48) << "settings survive";
  EXPECT_EQ(line.straightFeedback, 0.4);
  EXPECT_EQ(line.delayL, 4800);
  const StereoPair silent = crossFeedLineTick(line, 0, 0);
  EXPECT_EQ(silent.left, 0);
  EXPECT_EQ(silent.right, 0);

  // First tick after reset: left at the sine's zero, right at the cosine's peak.
  resetCrossFeedLine(line);
  // Filled after the reset, which would clear it. The ramp makes each read name its slot, and
  // float32 holds these integers exactly.
  for (std::size_t i = 0; i < line.bufferL.length; ++i) {
    line.bufferL.samples[i] = line.bufferR.samples[i] = static_cast<float>(i);
  }
  const StereoPair wet = crossFeedLineTick(line, 0, 0);
  // The sine side adds nothing to its 4800 samples, while the cosine side adds the full depth of
  // 48 to its 24000.
  EXPECT_EQ(wet.left, n() - 4800);
  EXPECT_EQ(wet.right, n() - 24000 - 48);
}

}  // namespace
