// The echo's two delay lines: interpolated, crossfaded and modulated reads, filtered
// feedback and soft-clipped writes, one shared write position.
#include "cross_feed_line.h"

#include <cstddef>

#include "math/kmath.h"

namespace {

constexpr double PI = 3.141592653589793;

double limitAtLeastZero(double x, double high) { return x < 0 ? 0 : kmath::min(x, high); }

double ringLength(const Float32Buffer& buffer) { return static_cast<double>(buffer.length); }

void advanceFade(double& fade, double step) {
  if (fade < 1) {
    fade = fade + step;
    if (fade > 1) fade = 1;
  }
}

}  // namespace

bool initCrossFeedLine(CrossFeedLine& line, double sampleRate, double maxDelaySeconds) {
  line.highpassL = initBiquadNode(sampleRate);
  line.highpassR = initBiquadNode(sampleRate);
  line.lowpassL = initBiquadNode(sampleRate);
  line.lowpassR = initBiquadNode(sampleRate);

  const double m = kmath::clamp(maxDelaySeconds, 0.01, 30);
  double length = kmath::ceil(sampleRate * (CROSS_FEED_HEADROOM_SECONDS + m)) + 4;
  if (length < 8) length = 8;

  setBiquadNodeType(line.highpassL, BIQUAD_HIGHPASS);
  setBiquadNodeType(line.highpassR, BIQUAD_HIGHPASS);
  setBiquadNodeType(line.lowpassL, 0);
  setBiquadNodeType(line.lowpassR, 0);
  setBiquadNodeQ(line.highpassL, CROSS_FEED_FILTER_Q);
  setBiquadNodeQ(line.highpassR, CROSS_FEED_FILTER_Q);
  setBiquadNodeQ(line.lowpassL, CROSS_FEED_FILTER_Q);
  setBiquadNodeQ(line.lowpassR, CROSS_FEED_FILTER_Q);
  setBiquadNodeFrequency(line.highpassL, 220);
  setBiquadNodeFrequency(line.highpassR, 220);
  setBiquadNodeFrequency(line.lowpassL, 6000);
  setBiquadNodeFrequency(line.lowpassR, 6000);
  updateBiquadNodeCoefficients(line.highpassL);
  updateBiquadNodeCoefficients(line.highpassR);
  updateBiquadNodeCoefficients(line.lowpassL);
  updateBiquadNodeCoefficients(line.lowpassR);

  line.sampleRate = sampleRate;
  line.maxDelaySamples = length - 4;
  const auto samples = static_cast<std::size_t>(length);
  if (!allocateFloat32Buffer(line.bufferL, samples) || !allocateFloat32Buffer(line.bufferR, samples)) {
    line.bufferL = Float32Buffer{};
    line.bufferR = Float32Buffer{};
    return false;
  }
  line.writeIndex = 0;

  line.delayL = line.sampleRate * 0.25;
  line.delayR = line.sampleRate * 0.5;
  line.previousDelayL = line.delayL;
  line.previousDelayR = line.delayR;
  line.fadeL = 1;
  line.fadeR = 1;
  line.fadeStep = 1 / kmath::max(1, kmath::ceil(line.sampleRate * CROSS_FEED_CROSSFADE_SECONDS));

  line.straightFeedback = 0;
  line.crossFeedback = 0;
  line.modDepth = 0;
  line.phase = 0;
  line.phaseStep = 0;
  line.lastWetL = 0;
  line.lastWetR = 0;
  return true;
}

void setCrossFeedLineDelay(CrossFeedLine& line, CrossFeedSide side, double seconds) {
  const double s = limitAtLeastZero(seconds, 30);
  double d = s * line.sampleRate;
  d = d < 1 ? 1 : kmath::min(d, line.maxDelaySamples);

  double& delay = side == CrossFeedSide::Left ? line.delayL : line.delayR;
  double& previous = side == CrossFeedSide::Left ? line.previousDelayL : line.previousDelayR;
  double& fade = side == CrossFeedSide::Left ? line.fadeL : line.fadeR;
  // An unchanged delay lets a running crossfade finish.
  if (d != delay) {
    previous = delay;
    delay = d;
    fade = 0;
  }
}

void setCrossFeedLineFeedback(CrossFeedLine& line, double straight, double cross) {
  line.straightFeedback = limitAtLeastZero(straight, CROSS_FEED_MAX_FEEDBACK);
  line.crossFeedback = limitAtLeastZero(cross, CROSS_FEED_MAX_FEEDBACK);
}

void setCrossFeedLineLowCut(CrossFeedLine& line, double hz) {
  setBiquadNodeFrequency(line.highpassL, hz);
  setBiquadNodeFrequency(line.highpassR, hz);
  updateBiquadNodeCoefficients(line.highpassL);
  updateBiquadNodeCoefficients(line.highpassR);
}

void setCrossFeedLineHighCut(CrossFeedLine& line, double hz) {
  setBiquadNodeFrequency(line.lowpassL, hz);
  setBiquadNodeFrequency(line.lowpassR, hz);
  updateBiquadNodeCoefficients(line.lowpassL);
  updateBiquadNodeCoefficients(line.lowpassR);
}

void setCrossFeedLineRate(CrossFeedLine& line, double hz) {
  line.phaseStep = limitAtLeastZero(hz, 40) / line.sampleRate;
}

void setCrossFeedLineDepth(CrossFeedLine& line, double seconds) {
  line.modDepth = limitAtLeastZero(seconds, 0.05) * line.sampleRate;
}

double readLine(const Float32Buffer& buffer, double writeIndex, double delay) {
  const double n = ringLength(buffer);
  const double dc = delay < 1 ? 1 : kmath::min(delay, n - 2);
  double pos = writeIndex - dc;
  if (pos < 0) pos = pos + n;
  // A position a hair below 0 rounds up to n when the length is added; exactly it lies just
  // below n, whose read blends into sample 0. Reading at 0 gives that and stays inside the ring.
  // The same guard keeps a NaN position (from a NaN delay) inside the buffer.
  if (!(pos < n)) pos = 0;
  const double i0 = kmath::floor(pos);
  const double next = i0 + 1;
  const double i1 = next < n ? next : 0;
  const double s0 = buffer.samples[static_cast<std::size_t>(i0)];
  const double s1 = buffer.samples[static_cast<std::size_t>(i1)];
  return kmath::float32((pos - i0) * (s1 - s0) + s0);
}

double readFaded(const Float32Buffer& buffer, double writeIndex, double delay, double previousDelay, double fade) {
  const double a = readLine(buffer, writeIndex, delay);
  if (fade >= 1) return a;
  const double b = readLine(buffer, writeIndex, previousDelay);
  const double theta = (fade * PI) * 0.5;
  return kmath::float32((a * kmath::sin(theta)) + (b * kmath::cos(theta)));
}

StereoPair crossFeedLineTick(CrossFeedLine& line, double feedL, double feedR) {
  const double theta = (line.phase + line.phase) * PI;
  const double modL = kmath::sin(theta) * line.modDepth;
  const double modR = kmath::cos(theta) * line.modDepth;

  const double wetL =
      readFaded(line.bufferL, line.writeIndex, modL + line.delayL, modL + line.previousDelayL, line.fadeL);
  const double wetR =
      readFaded(line.bufferR, line.writeIndex, modR + line.delayR, modR + line.previousDelayR, line.fadeR);

  const double xL = feedL + ((wetL * line.straightFeedback) + (wetR * line.crossFeedback));
  const double yL = biquadNodeTick(line.lowpassL, biquadNodeTick(line.highpassL, xL));
  const double xR = feedR + ((wetR * line.straightFeedback) + (wetL * line.crossFeedback));
  const double yR = biquadNodeTick(line.lowpassR, biquadNodeTick(line.highpassR, xR));

  // The soft clip keeps every stored sample inside (-1, 1), whatever the loop gain.
  const auto w = static_cast<std::size_t>(line.writeIndex);
  line.bufferL.samples[w] = static_cast<float>(yL / (kmath::fabs(yL) + 1));
  line.bufferR.samples[w] = static_cast<float>(yR / (kmath::fabs(yR) + 1));

  line.writeIndex = line.writeIndex + 1;
  if (line.writeIndex >= ringLength(line.bufferL)) line.writeIndex = 0;

  advanceFade(line.fadeL, line.fadeStep);
  advanceFade(line.fadeR, line.fadeStep);

  line.phase = line.phase + line.phaseStep;
  if (line.phase >= 1) line.phase = line.phase - 1;

  line.lastWetL = wetL;
  line.lastWetR = wetR;
  return StereoPair{wetL, wetR};
}

void resetCrossFeedLine(CrossFeedLine& line) {
  clearFloat32Buffer(line.bufferL);
  clearFloat32Buffer(line.bufferR);
  line.writeIndex = 0;
  line.previousDelayL = line.delayL;
  line.previousDelayR = line.delayR;
  line.fadeL = 1;
  line.fadeR = 1;
  line.phase = 0;
  line.lastWetL = 0;
  line.lastWetR = 0;
  resetBiquadNode(line.highpassL);
  resetBiquadNode(line.highpassR);
  resetBiquadNode(line.lowpassL);
  resetBiquadNode(line.lowpassR);
}
