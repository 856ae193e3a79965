// The echo's left and right delay lines as one object: crossfaded delay changes, LFO
// modulation, straight and crossed feedback through low/high cuts, soft-clipped writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include "simd_paths.h"

#include "biquad_node.h"
#include "float32_buffer.h"
#include "hot_inline.h"
#include "math/kmath.h"
#include "math/sin_cos.h"
#include "stereo_pair.h"

#if TARNU_KERNEL_SSE2
#include <emmintrin.h>
#endif

constexpr double CROSS_FEED_MAX_FEEDBACK = 0.95;
constexpr double CROSS_FEED_HEADROOM_SECONDS = 0.05;
constexpr double CROSS_FEED_CROSSFADE_SECONDS = 0.048;
constexpr double CROSS_FEED_FILTER_Q = 0.7071;

enum class CrossFeedSide { Left, Right };

struct CrossFeedLine {
  double delayL;
  double delayR;
  double fadeL;
  double fadeR;
  double fadeStep;
  double crossFeedback;
  double straightFeedback;
  BiquadNode highpassL;
  BiquadNode highpassR;
  Float32Buffer bufferL;
  Float32Buffer bufferR;
  BiquadNode lowpassL;
  BiquadNode lowpassR;
  double maxDelaySamples;
  double modDepth;
  double phase;
  double phaseStep;
  double lastWetL;
  double lastWetR;
  double previousDelayL;
  double previousDelayR;
  double sampleRate;
  int writeIndex;
};

// Builds the line and takes its two rings; false when memory runs out (the line is then unusable).
bool initCrossFeedLine(CrossFeedLine& line, double sampleRate, double maxDelaySeconds);
void setCrossFeedLineDelay(CrossFeedLine& line, CrossFeedSide side, double seconds);
// Inline below: the echo sets the smoothed feedback every frame.
TARNU_HOT_INLINE void setCrossFeedLineFeedback(CrossFeedLine& line, double straight, double cross);
void setCrossFeedLineLowCut(CrossFeedLine& line, double hz);
void setCrossFeedLineHighCut(CrossFeedLine& line, double hz);
void setCrossFeedLineRate(CrossFeedLine& line, double hz);
void setCrossFeedLineDepth(CrossFeedLine& line, double seconds);
void resetCrossFeedLine(CrossFeedLine& line);

namespace cross_feed_detail {

constexpr double PI = 3.141592653589793;

TARNU_HOT_INLINE double limitAtLeastZero(double x, double high) {
  return x < 0 ? 0 : kmath::min(x, high);
}

// The ring length as a double; lengths are far below 2^63, so the signed conversion is exact
// and a single instruction.
TARNU_HOT_INLINE double ringLength(const Float32Buffer& buffer) {
  return static_cast<double>(static_cast<std::int64_t>(buffer.length));
}

// True when a, b, c, d and e are all finite: their sum (of float32 values, so it cannot
// overflow a double) is then finite too, and any infinity or NaN makes it infinite or NaN.
TARNU_HOT_INLINE bool allFinite(double a, double b, double c, double d, double e) {
  const double sum = (((a + b) + c) + d) + e;
  return sum - sum == 0;
}

// A non-finite value must never stay in a ring or in a feedback filter's state: the feedback
// would carry it on until the next reset. Only input at the edge of float32's range gets here
// (a filter's float32 state overflows to infinity); the side's two filters then start again
// from silence and a non-finite write becomes silence. Finite frames never take this path, so
// their bits are untouched. Out of line: it is the rare path.
void restartFeedbackPath(BiquadNode& highpass, BiquadNode& lowpass, float& written);

TARNU_HOT_INLINE void guardFeedbackPath(BiquadNode& highpass, BiquadNode& lowpass, float& written) {
  if (!allFinite(highpass.z1, highpass.z2, lowpass.z1, lowpass.z2, written))
    restartFeedbackPath(highpass, lowpass, written);
}

TARNU_HOT_INLINE void advanceFade(double& fade, double step) {
  if (fade < 1) {
    fade = fade + step;
    if (fade > 1) fade = 1;
  }
}

}  // namespace cross_feed_detail

TARNU_HOT_INLINE void setCrossFeedLineFeedback(CrossFeedLine& line, double straight, double cross) {
  line.straightFeedback = cross_feed_detail::limitAtLeastZero(straight, CROSS_FEED_MAX_FEEDBACK);
  line.crossFeedback = cross_feed_detail::limitAtLeastZero(cross, CROSS_FEED_MAX_FEEDBACK);
}

// Linearly interpolated read `delay` samples behind `writeIndex`.
TARNU_HOT_INLINE double readLine(const Float32Buffer& buffer, double writeIndex, double delay) {
  const double n = cross_feed_detail::ringLength(buffer);
  const double dc = delay < 1 ? 1 : kmath::min(delay, n - 2);
  double pos = writeIndex - dc;
  if (pos < 0) pos = pos + n;
  // A position a hair below 0 rounds up to n when the length is added; exactly it lies just
  // below n, whose read blends into sample 0. Reading at 0 gives that and stays inside the ring.
  // The same guard keeps a NaN position (from a NaN delay) inside the buffer.
  if (!(pos < n)) pos = 0;
  // pos is in [+0, n) here, so truncation is its floor.
  const auto i0 = static_cast<std::size_t>(static_cast<std::int64_t>(pos));
  const std::size_t i1 = i0 + 1 < buffer.length ? i0 + 1 : 0;
  const double s0 = buffer.samples[i0];
  const double s1 = buffer.samples[i1];
  return kmath::float32((pos - static_cast<double>(static_cast<std::int64_t>(i0))) * (s1 - s0) +
                        s0);
}

// Equal-power blend from the read at `previousDelay` (fade 0) to the read at `delay` (fade 1).
TARNU_HOT_INLINE double readFaded(const Float32Buffer& buffer, double writeIndex, double delay,
                                  double previousDelay, double fade) {
  const double a = readLine(buffer, writeIndex, delay);
  if (fade >= 1) return a;
  const double b = readLine(buffer, writeIndex, previousDelay);
  const double theta = (fade * cross_feed_detail::PI) * 0.5;
  double sine;
  double cosine;
  kmath::sinCos(theta, sine, cosine);
  return kmath::float32((a * sine) + (b * cosine));
}

#if TARNU_KERNEL_SSE2
namespace cross_feed_detail {

// Lane by lane: mask ? a : b.
TARNU_HOT_INLINE __m128d select(__m128d mask, __m128d a, __m128d b) {
  return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b));
}

TARNU_HOT_INLINE __m128d float32Pair(__m128d v) { return _mm_cvtps_pd(_mm_cvtpd_ps(v)); }

// readLine on both rings at once: lane 0 reads the left ring, lane 1 the right one.
TARNU_HOT_INLINE __m128d readLinePair(const Float32Buffer& l, const Float32Buffer& r,
                                      double writeIndex, __m128d delay, __m128d n) {
  const __m128d one = _mm_set1_pd(1);
  const __m128d high = _mm_sub_pd(n, _mm_set1_pd(2));
  const __m128d limited = select(_mm_cmplt_pd(high, delay), high, delay);
  const __m128d dc = select(_mm_cmplt_pd(delay, one), one, limited);
  __m128d pos = _mm_sub_pd(_mm_set1_pd(writeIndex), dc);
  pos = select(_mm_cmplt_pd(pos, _mm_setzero_pd()), _mm_add_pd(pos, n), pos);
  pos = _mm_and_pd(_mm_cmplt_pd(pos, n), pos);  // not below n, or NaN: 0
  // pos is in [+0, n) and n < 2^31, so truncation to 32 bits is its floor.
  const __m128i whole = _mm_cvttpd_epi32(pos);
  const __m128d fraction = _mm_sub_pd(pos, _mm_cvtepi32_pd(whole));
  const auto iL = static_cast<std::size_t>(_mm_cvtsi128_si32(whole));
  const auto iR = static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(whole, 1)));
  const std::size_t nextL = iL + 1 < l.length ? iL + 1 : 0;
  const std::size_t nextR = iR + 1 < r.length ? iR + 1 : 0;
  const __m128d s0 = _mm_set_pd(r.samples[iR], l.samples[iL]);
  const __m128d s1 = _mm_set_pd(r.samples[nextR], l.samples[nextL]);
  return float32Pair(_mm_add_pd(_mm_mul_pd(fraction, _mm_sub_pd(s1, s0)), s0));
}

}  // namespace cross_feed_detail
#endif

// Feeds and filter states below this magnitude cannot overflow the feedback filters' float32
// state within a block (their gains are a few units at most; this leaves a factor of 2^28).
constexpr double CROSS_FEED_SAFE_LEVEL = 0x1p100;

// True when every filter state of the line is below CROSS_FEED_SAFE_LEVEL in magnitude.
TARNU_HOT_INLINE bool crossFeedLineStatesAreSafe(const CrossFeedLine& line) {
  const double states[] = {line.highpassL.z1, line.highpassL.z2, line.highpassR.z1,
                           line.highpassR.z2, line.lowpassL.z1,  line.lowpassL.z2,
                           line.lowpassR.z1,  line.lowpassR.z2};
  bool safe = true;
  for (double z : states) safe = safe && kmath::fabs(z) < CROSS_FEED_SAFE_LEVEL;
  return safe;
}

// One frame of the line, as written: LFO, reads, feedback through the filters, guarded soft-clipped
// writes, then the positions move on. Returns (wetL, wetR), also kept in lastWetL and lastWetR.
TARNU_HOT_INLINE StereoPair crossFeedLineTick(CrossFeedLine& line, double feedL, double feedR) {
  const double theta = (line.phase + line.phase) * cross_feed_detail::PI;
  double sine;
  double cosine;
  kmath::sinCosInline(theta, sine, cosine);
  const double modL = sine * line.modDepth;
  const double modR = cosine * line.modDepth;
  const auto write = static_cast<double>(line.writeIndex);

  const double wetL =
      readFaded(line.bufferL, write, modL + line.delayL, modL + line.previousDelayL, line.fadeL);
  const double wetR =
      readFaded(line.bufferR, write, modR + line.delayR, modR + line.previousDelayR, line.fadeR);

  const double xL = feedL + ((wetL * line.straightFeedback) + (wetR * line.crossFeedback));
  const double yL = biquadNodeTick(line.lowpassL, biquadNodeTick(line.highpassL, xL));
  const double xR = feedR + ((wetR * line.straightFeedback) + (wetL * line.crossFeedback));
  const double yR = biquadNodeTick(line.lowpassR, biquadNodeTick(line.highpassR, xR));

  // The soft clip keeps every stored sample inside (-1, 1), whatever the loop gain.
  auto writtenL = static_cast<float>(yL / (kmath::fabs(yL) + 1));
  auto writtenR = static_cast<float>(yR / (kmath::fabs(yR) + 1));
  cross_feed_detail::guardFeedbackPath(line.highpassL, line.lowpassL, writtenL);
  cross_feed_detail::guardFeedbackPath(line.highpassR, line.lowpassR, writtenR);
  line.bufferL.samples[line.writeIndex] = writtenL;
  line.bufferR.samples[line.writeIndex] = writtenR;

  line.writeIndex = line.writeIndex + 1;
  if (static_cast<std::size_t>(line.writeIndex) >= line.bufferL.length) line.writeIndex = 0;

  cross_feed_detail::advanceFade(line.fadeL, line.fadeStep);
  cross_feed_detail::advanceFade(line.fadeR, line.fadeStep);

  line.phase = line.phase + line.phaseStep;
  if (line.phase >= 1) line.phase = line.phase - 1;

  line.lastWetL = wetL;
  line.lastWetR = wetR;
  return StereoPair{wetL, wetR};
}
