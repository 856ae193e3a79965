// The echo's left and right delay lines as one object: crossfaded delay changes, LFO
// modulation, straight and crossed feedback through low/high cuts, soft-clipped writes.
#pragma once

#include "biquad_node.h"
#include "float32_buffer.h"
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
  double writeIndex;
};

// Builds the line and takes its two rings; false when memory runs out (the line is then unusable).
bool initCrossFeedLine(CrossFeedLine& line, double sampleRate, double maxDelaySeconds);
void setCrossFeedLineDelay(CrossFeedLine& line, CrossFeedSide side, double seconds);
void setCrossFeedLineFeedback(CrossFeedLine& line, double straight, double cross);
void setCrossFeedLineLowCut(CrossFeedLine& line, double hz);
void setCrossFeedLineHighCut(CrossFeedLine& line, double hz);
void setCrossFeedLineRate(CrossFeedLine& line, double hz);
void setCrossFeedLineDepth(CrossFeedLine& line, double seconds);
// Returns (wetL, wetR), also kept in lastWetL and lastWetR.
StereoPair crossFeedLineTick(CrossFeedLine& line, double feedL, double feedR);
void resetCrossFeedLine(CrossFeedLine& line);

// Linearly interpolated read `delay` samples behind `writeIndex`.
double readLine(const Float32Buffer& buffer, double writeIndex, double delay);
// Equal-power blend from the read at `previousDelay` (fade 0) to the read at `delay` (fade 1).
double readFaded(const Float32Buffer& buffer, double writeIndex, double delay, double previousDelay, double fade);
