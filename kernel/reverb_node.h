// Small mono reverberator: four damped combs in parallel, two allpasses in series, wet/dry mix.
#pragma once

#include "float32_buffer.h"

constexpr double REVERB_INPUT_GAIN = 0.2;
constexpr double REVERB_COMB_OUTPUT_GAIN = 0.25;
constexpr double REVERB_ALLPASS_FEEDBACK = 0.5;

struct ReverbNode {
  Float32Buffer allpass1;
  double allpass1Index;
  Float32Buffer allpass2;
  double allpass2Index;
  Float32Buffer comb1;
  double comb1Store;
  double comb1Index;
  Float32Buffer comb2;
  double comb2Store;
  double comb2Index;
  Float32Buffer comb3;
  double comb3Store;
  double comb3Index;
  Float32Buffer comb4;
  double comb4Store;
  double comb4Index;
  double damping;
  double feedback;
  double mix;
  double tuningRate;
};

// Builds the node with lengths scaled to `tuningRate`; false when memory runs out.
bool initReverbNode(ReverbNode& node, double tuningRate);
void setReverbNodeSize(ReverbNode& node, double size);
void setReverbNodeDamping(ReverbNode& node, double damping);
void setReverbNodeMix(ReverbNode& node, double mix);
void resetReverbNode(ReverbNode& node);
// One allpass step at `position`; the caller advances the position.
double allpassTick(Float32Buffer& buffer, double position, double input);
double reverbNodeTick(ReverbNode& node, double x);
