// The echo's two delay lines: interpolated, crossfaded and modulated reads, filtered
// feedback and soft-clipped writes, one shared write position.
#include "cross_feed_line.h"

#include <cstddef>

#include "math/kmath.h"

namespace {

using cross_feed_detail::limitAtLeastZero;

}  // namespace

void cross_feed_detail::restartFeedbackPath(BiquadNode& highpass, BiquadNode& lowpass,
                                            float& written) {
  const double states[] = {highpass.z1, highpass.z2, lowpass.z1, lowpass.z2};
  bool finite = true;
  for (double z : states) finite = finite && z - z == 0;
  if (!finite) {
    resetBiquadNode(highpass);
    resetBiquadNode(lowpass);
  }
  if (written - written != 0) written = 0.0f;
}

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
  if (!allocateFloat32Buffer(line.bufferL, samples) ||
      !allocateFloat32Buffer(line.bufferR, samples)) {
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
