// The echo's left and right delay lines as one object: crossfaded delay changes, LFO
// modulation, straight and crossed feedback through low/high cuts, soft-clipped writes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "biquad_node.h"
#include "float32_buffer.h"
#include "hot_inline.h"
#include "math/kmath.h"
#include "stereo_pair.h"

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

TARNU_HOT_INLINE double limitAtLeastZero(double x, double high) { return x < 0 ? 0 : kmath::min(x, high); }

// The ring length as a double; lengths are far below 2^63, so the signed conversion is exact
// and a single instruction.
TARNU_HOT_INLINE double ringLength(const Float32Buffer& buffer) {
  return static_cast<double>(static_cast<std::int64_t>(buffer.length));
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
  return kmath::float32((pos - static_cast<double>(static_cast<std::int64_t>(i0))) * (s1 - s0) + s0);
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

// Returns (wetL, wetR), also kept in lastWetL and lastWetR.
TARNU_HOT_INLINE StereoPair crossFeedLineTick(CrossFeedLine& line, double feedL, double feedR) {
  const double theta = (line.phase + line.phase) * cross_feed_detail::PI;
  double sine;
  double cosine;
  kmath::sinCos(theta, sine, cosine);
  const double modL = sine * line.modDepth;
  const double modR = cosine * line.modDepth;

  const auto write = static_cast<double>(line.writeIndex);
  const double wetL = readFaded(line.bufferL, write, modL + line.delayL, modL + line.previousDelayL, line.fadeL);
  const double wetR = readFaded(line.bufferR, write, modR + line.delayR, modR + line.previousDelayR, line.fadeR);

  const double xL = feedL + ((wetL * line.straightFeedback) + (wetR * line.crossFeedback));
  const double yL = biquadNodeTick(line.lowpassL, biquadNodeTick(line.highpassL, xL));
  const double xR = feedR + ((wetR * line.straightFeedback) + (wetL * line.crossFeedback));
  const double yR = biquadNodeTick(line.lowpassR, biquadNodeTick(line.highpassR, xR));

  // The soft clip keeps every stored sample inside (-1, 1), whatever the loop gain.
  line.bufferL.samples[line.writeIndex] = static_cast<float>(yL / (kmath::fabs(yL) + 1));
  line.bufferR.samples[line.writeIndex] = static_cast<float>(yR / (kmath::fabs(yR) + 1));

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
