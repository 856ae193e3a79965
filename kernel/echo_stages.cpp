// The echo's stages over one piece: smoothers, inputs, the delay line's LFO, reads and writes,
// the ducking follower, width, bloom, dry/wet mix, the optional reverb, saturation and compressor
// stages, and the output level. Loops that carry a value from frame to frame (the filters, the
// follower, the combs' damping) are kept short, so the processor overlaps their frames.
#include "echo_stages.h"

#include <cstdint>
#include <initializer_list>

#include "cross_feed_line_stages.h"
#include "gain_track.h"

namespace {

constexpr int MAX_FRAMES = static_cast<int>(BRISQUELLE_MAX_FRAMES);

union DoubleBits {
  double d;
  std::uint64_t u;
};

// True when smoothing `smoothed` once more gives it back bit for bit: then it stays put while
// its target holds, and targets hold over a piece.
bool isSettled(double target, double smoothed, double coef) {
  const DoubleBits next{echoSmoothingStep(target, smoothed, coef)};
  const DoubleBits now{smoothed};
  return next.u == now.u;
}

bool allSettled(const BrisquelleState& s) {
  const double c = s.smoothingCoef;
  return isSettled(s.dryTarget, s.drySmoothed, c) && isSettled(s.wetTarget, s.wetSmoothed, c) &&
         isSettled(s.masterTarget, s.masterSmoothed, c) && isSettled(s.widthTarget, s.widthSmoothed, c) &&
         isSettled(s.straightFeedbackTarget, s.straightFeedbackSmoothed, c) &&
         isSettled(s.crossFeedbackTarget, s.crossFeedbackSmoothed, c);
}

// True when every input sample of the piece is below CROSS_FEED_SAFE_LEVEL in magnitude or not
// finite (a non-finite sample is read as silence). The line's feeds are the inputs or their mean,
// so they are below it too. Compared as float32 bits, which vectorises.
bool inputIsSafe(const EchoBlock& piece) {
  union FloatBits {
    float f;
    std::uint32_t u;
  };
  constexpr std::uint32_t MAGNITUDE = 0x7fffffffu;
  constexpr std::uint32_t SAFE = 0x71800000u;      // 2^100, CROSS_FEED_SAFE_LEVEL
  constexpr std::uint32_t INFINITE = 0x7f800000u;  // and above: infinities and NaNs
  std::uint32_t large = 0;
  for (const float* channel : {piece.inL, piece.inR}) {
    for (int i = 0; i < piece.frames; ++i) {
      const FloatBits b{channel[i]};
      const std::uint32_t magnitude = b.u & MAGNITUDE;
      large |= static_cast<std::uint32_t>(magnitude >= SAFE) & static_cast<std::uint32_t>(magnitude < INFINITE);
    }
  }
  return large == 0;
}

// The six smoothed values over the piece, and the width node's weights they give.
struct Smoothed {
  double dry[MAX_FRAMES];
  double wet[MAX_FRAMES];
  double master[MAX_FRAMES];
  double straight[MAX_FRAMES];
  double cross[MAX_FRAMES];
  double same[MAX_FRAMES];
  double opposite[MAX_FRAMES];
  int mask;

  GainTrack track(const double* values) const { return GainTrack{values, mask}; }
};

// Smoothing stage: when every smoother has settled, the piece takes their values as they are;
// otherwise each frame's values, stepped as the frame-by-frame chain steps them. Leaves the
// state's smoothed values, width node and line gains as the piece's last frame sets them.
void smoothingStage(BrisquelleState& state, int frames, Smoothed& out) {
  if (allSettled(state)) {
    out.mask = 0;
    out.dry[0] = state.drySmoothed;
    out.wet[0] = state.wetSmoothed;
    out.master[0] = state.masterSmoothed;
    out.straight[0] = state.straightFeedbackSmoothed;
    out.cross[0] = state.crossFeedbackSmoothed;
    setStereoWidth(state.widthNode, state.widthSmoothed);
    out.same[0] = state.widthNode.same;
    out.opposite[0] = state.widthNode.cross;
    setCrossFeedLineFeedback(state.line, state.straightFeedbackSmoothed, state.crossFeedbackSmoothed);
    return;
  }
  out.mask = -1;
  const double coef = state.smoothingCoef;
  double dry = state.drySmoothed;
  double wet = state.wetSmoothed;
  double master = state.masterSmoothed;
  double width = state.widthSmoothed;
  double straight = state.straightFeedbackSmoothed;
  double cross = state.crossFeedbackSmoothed;
  for (int i = 0; i < frames; ++i) {
    dry = echoSmoothingStep(state.dryTarget, dry, coef);
    wet = echoSmoothingStep(state.wetTarget, wet, coef);
    master = echoSmoothingStep(state.masterTarget, master, coef);
    width = echoSmoothingStep(state.widthTarget, width, coef);
    straight = echoSmoothingStep(state.straightFeedbackTarget, straight, coef);
    cross = echoSmoothingStep(state.crossFeedbackTarget, cross, coef);
    out.dry[i] = dry;
    out.wet[i] = wet;
    out.master[i] = master;
    out.straight[i] = straight;
    out.cross[i] = cross;
    setStereoWidth(state.widthNode, width);
    out.same[i] = state.widthNode.same;
    out.opposite[i] = state.widthNode.cross;
  }
  state.drySmoothed = dry;
  state.wetSmoothed = wet;
  state.masterSmoothed = master;
  state.widthSmoothed = width;
  state.straightFeedbackSmoothed = straight;
  state.crossFeedbackSmoothed = cross;
  if (frames > 0) setCrossFeedLineFeedback(state.line, straight, cross);
}

// Inputs stage: the inputs as read, their float32 mean, and what the seed mode feeds each line.
void inputStage(const BrisquelleState& state, const EchoBlock& piece, double* inL, double* inR, double* mono,
                double* feedL, double* feedR) {
  for (int i = 0; i < piece.frames; ++i) {
    inL[i] = echoInputSample(piece.inL[i]);
    inR[i] = echoInputSample(piece.inR[i]);
    mono[i] = kmath::float32((inL[i] + inR[i]) * 0.5);
  }
  for (int i = 0; i < piece.frames; ++i) {
    if (state.seedMode == SEED_LEFT) {
      feedL[i] = mono[i];
      feedR[i] = 0;
    } else if (state.seedMode != 0) {
      feedL[i] = 0;
      feedR[i] = mono[i];
    } else {
      feedL[i] = inL[i];
      feedR[i] = inR[i];
    }
  }
}

// Follower stage: the ducking follower's level of the mono input, frame after frame.
void followerStage(EnvelopeFollower& follower, int frames, const double* mono, double* level) {
  for (int i = 0; i < frames; ++i) level[i] = envelopeFollowerTick(follower, mono[i]);
}

// Width stage, in place: the echoes widened or narrowed by each frame's weights.
void widthStage(const Smoothed& s, int frames, double* left, double* right) {
  const GainTrack same = s.track(s.same);
  const GainTrack opposite = s.track(s.opposite);
  for (int i = 0; i < frames; ++i) {
    const StereoWidthNode node{opposite.at(i), same.at(i), 0, 0};
    const StereoPair wide = stereoWidthTick(node, left[i], right[i]);
    left[i] = wide.left;
    right[i] = wide.right;
  }
}

// Mix stage, in place: the bloomed echoes at the ducked wet gain plus the dry inputs.
void mixStage(const BrisquelleState& state, const Smoothed& s, int frames, const double* level, const double* inL,
              const double* inR, double* left, double* right) {
  const GainTrack dry = s.track(s.dry);
  const GainTrack wet = s.track(s.wet);
  for (int i = 0; i < frames; ++i) {
    const double wetGain = echoWetGain(state.duckFloor, level[i], wet.at(i));
    left[i] = (left[i] * wetGain) + (dry.at(i) * inL[i]);
    right[i] = (right[i] * wetGain) + (dry.at(i) * inR[i]);
  }
}

// Compressor stage, in place. The two compressors always hold the same settings and state and
// see one linked detector, so their gains are equal: the left node computes it, the right
// node's state follows. Only the reduction's smoothing runs sample after sample; the levels
// before it and the gains after it are independent per frame, so their loops overlap frames.
void compressorStage(BrisquelleState& state, int frames, double* left, double* right) {
  const DynamicsCompressorCurve curve = dynamicsCompressorCurve(state.compressorL);
  double db[MAX_FRAMES];
  for (int i = 0; i < frames; ++i) {
    db[i] = dynamicsCompressorLevelDb(kmath::max(kmath::fabs(left[i]), kmath::fabs(right[i])));
  }
  for (int i = 0; i < frames; ++i) db[i] = dynamicsCompressorStep(state.compressorL, curve, db[i]);
  state.compressorR.reductionDb = state.compressorL.reductionDb;
  for (int i = 0; i < frames; ++i) {
    const double gain = kmath::pow10(db[i]);
    left[i] = gain * left[i];
    right[i] = gain * right[i];
  }
}

// Output stage: the output level, rounded to the float32 outputs.
void outputStage(const Smoothed& s, const EchoBlock& piece, const double* left, const double* right) {
  const GainTrack master = s.track(s.master);
  for (int i = 0; i < piece.frames; ++i) {
    piece.outL[i] = static_cast<float>(left[i] * master.at(i));
    piece.outR[i] = static_cast<float>(right[i] * master.at(i));
  }
}

}  // namespace

bool echoStagesHold(const BrisquelleState& state, const EchoBlock& piece) {
  return inputIsSafe(piece) && crossFeedLineStagesHold(state.line, piece.frames);
}

void runEchoStages(BrisquelleState& state, const EchoBlock& piece) {
  const int frames = piece.frames;
  if (frames == 0) return;  // a piece of no frames changes nothing, not even the smoothers
  Smoothed smoothed;
  smoothingStage(state, frames, smoothed);

  double inL[MAX_FRAMES], inR[MAX_FRAMES], mono[MAX_FRAMES], feedL[MAX_FRAMES], feedR[MAX_FRAMES];
  inputStage(state, piece, inL, inR, mono, feedL, feedR);

  // The echoes: left and right here from the reads on, through width, bloom and mix.
  double left[MAX_FRAMES], right[MAX_FRAMES];
  {
    double modL[MAX_FRAMES], modR[MAX_FRAMES];
    crossFeedLineModulation(state.line, frames, modL, modR);
    crossFeedLineReads(state.line, frames, modL, modR, left, right);
  }
  crossFeedLineWrites(state.line, frames, feedL, feedR, left, right, smoothed.track(smoothed.straight),
                      smoothed.track(smoothed.cross));

  double level[MAX_FRAMES];
  followerStage(state.follower, frames, mono, level);
  widthStage(smoothed, frames, left, right);
  reverbPairBlock(state.bloomL, state.bloomR, left, right, frames);
  mixStage(state, smoothed, frames, level, inL, inR, left, right);

  if (state.verbOn != 0) reverbPairBlock(state.verbL, state.verbR, left, right, frames);
  if (state.satOn != 0) drivePairBlock(state.driveL, state.driveR, left, right, frames, state.satTrim);
  if (state.compOn != 0) compressorStage(state, frames, left, right);
  outputStage(smoothed, piece, left, right);
}
