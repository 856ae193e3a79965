// The echo of one kernel instance: its state record and the four operations that build,
// prepare, run and reset it.
#pragma once

#include <cstddef>

#include "cross_feed_line.h"
#include "drive_node.h"
#include "dynamics_compressor_node.h"
#include "envelope_follower.h"
#include "reverb_node.h"
#include "stereo_width_node.h"

constexpr double BRISQUELLE_SAMPLE_RATE = 48000;
constexpr double BRISQUELLE_MAX_FRAMES = 128;
constexpr int BRISQUELLE_MACRO_COUNT = 25;
constexpr double MAX_DELAY_SECONDS = 4;
constexpr double REVERB_RIGHT_TUNING_RATE = 49008;
constexpr double SMOOTH_SECONDS = 0.02;
constexpr double SEED_LEFT = 1;
constexpr double DUCK_ATTACK_SECONDS = 0.005;
constexpr double DUCK_RELEASE_SECONDS = 0.22;
constexpr double DUCK_SIDECHAIN_FULL = 0.35;

struct BrisquelleState {
  ReverbNode bloomL;
  ReverbNode bloomR;
  ReverbNode verbL;
  ReverbNode verbR;
  DynamicsCompressorNode compressorL;
  double compOn;
  DynamicsCompressorNode compressorR;
  double crossFeedbackTarget;
  double crossFeedbackSmoothed;
  double dryTarget;
  double drySmoothed;
  double duckFloor;
  EnvelopeFollower follower;
  CrossFeedLine line;
  float macros[BRISQUELLE_MACRO_COUNT];
  double masterTarget;
  double masterSmoothed;
  bool prepared;
  double straightFeedbackTarget;
  double straightFeedbackSmoothed;
  DriveNode driveL;
  double satOn;
  DriveNode driveR;
  double satTrim;
  double seedMode;
  double smoothingCoef;
  double verbOn;
  double wetTarget;
  double wetSmoothed;
  StereoWidthNode widthNode;
  double widthTarget;
  double widthSmoothed;
};

struct PrepareConfig {
  double inputChannels;
  double maxFrames;
  double outputChannels;
  double sampleRate;
};

// A float32 region seen through a pointer and its length in samples.
struct Float32View {
  float* data;
  std::size_t length;
};

struct AudioBlock {
  double capacity;
  double frames;
  double offset;
  Float32View input;
  double inputChannels;
  Float32View output;
  double outputChannels;
};

// A new state at the defaults, not prepared; null when memory runs out (nothing is left behind).
BrisquelleState* createState();
void destroyState(BrisquelleState* state);
bool prepare(BrisquelleState& state, const PrepareConfig& config);
bool process(BrisquelleState& state, const AudioBlock& block);
// The same chain walked frame by frame through the nodes' ticks: the reference the block path
// is tested against, and the path process takes where the block path's conditions do not hold.
bool processFrameByFrame(BrisquelleState& state, const AudioBlock& block);
void reset(BrisquelleState& state);
