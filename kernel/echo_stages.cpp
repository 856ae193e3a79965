// The echo's stages over one piece: smoothers, inputs, the delay line's LFO and reads, the
// recurrences (line writes, ducking follower), width, bloom and its damping, dry/wet mix, the
// optional reverb, saturation and compressor stages, and the output level. Loops that carry a
// value from frame to frame are few and short, so the processor overlaps their frames.
//
// Signals between stages are stereo frames: x[2 i] is frame i's left value, x[2 i + 1] its right.
#include "echo_stages.h"

#include <cstdint>
#include <initializer_list>

#include "cross_feed_line_stages.h"
#include "dynamics_compressor_stages.h"
#include "echo_recurrence_avx2.h"
#include "gain_track.h"
#include "kernel_isa.h"
#include "reverb_pair_stages.h"
#include "stereo_lanes.h"

using stereo::Lanes;

namespace {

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
         isSettled(s.masterTarget, s.masterSmoothed, c) &&
         isSettled(s.widthTarget, s.widthSmoothed, c) &&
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
      large |= static_cast<std::uint32_t>(magnitude >= SAFE) &
               static_cast<std::uint32_t>(magnitude < INFINITE);
    }
  }
  return large == 0;
}

// Smoothing stage: when every smoother has settled, the piece takes their values as they are;
// otherwise each frame's values, stepped as the frame-by-frame chain steps them. Leaves the
// state's smoothed values and width node as the piece's last frame sets them.
TARNU_STAGE void smoothingStage(BrisquelleState& state, int frames, EchoSmoothed& out) {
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
}

// Inputs stage: the inputs as read (a non-finite sample as silence), their float32 mean, and
// what the seed mode feeds the two lines.
TARNU_STAGE void inputStage(const BrisquelleState& state, const EchoBlock& piece, double* in,
                            double* mono, double* feed) {
  for (int i = 0; i < piece.frames; ++i) {
    const Lanes x = stereo::loadFloats(piece.inL + i, piece.inR + i);
    const Lanes read = stereo::select(stereo::notFinite(x), stereo::splat(0), x);
    stereo::store(in + 2 * i, read);
    mono[i] = kmath::float32((stereo::left(read) + stereo::right(read)) * 0.5);
  }
  if (state.seedMode == 0) {
    for (int i = 0; i < 2 * piece.frames; ++i) feed[i] = in[i];
  } else {
    const int fed = state.seedMode == SEED_LEFT ? 0 : 1;
    for (int i = 0; i < piece.frames; ++i) {
      feed[2 * i + fed] = mono[i];
      feed[2 * i + 1 - fed] = 0;
    }
  }
}

// Recurrences stage: the two chains that carry a value from frame to frame, the delay line's
// feedback filters (with their writes) and the ducking follower, in one loop, so that the
// processor runs their latencies side by side.
TARNU_STAGE void recurrenceStage(BrisquelleState& state, const EchoSmoothed& s, int frames,
                                 const double* input, const double* wet, const double* mono,
                                 double* level) {
  CrossFeedLineWriter writer(state.line);
  EnvelopeFollower follower = state.follower;
  for (int i = 0; i < frames; ++i) {
    writer.step(input + 2 * i);
    level[i] = envelopeFollowerTick(follower, mono[i]);
  }
  const int last = frames - 1;
  writer.finish(state.line, s.straight[last & s.mask], s.cross[last & s.mask], wet + 2 * last);
  state.follower.envelope = follower.envelope;
}

// Damping stage: a reverb pair's eight comb damping filters over the chunk, in a loop of their
// own (with the line's filters they would crowd the registers and lengthen both chains).
TARNU_STAGE void dampingStage(ReverbNode& l, ReverbNode& r, ReverbPairChunk& chunk) {
  ReverbPairDamping damping(l, r);
  for (int i = 0; i < chunk.frames; ++i) damping.step(chunk, i);
  damping.finish(l, r);
}

// Width stage: the echoes widened or narrowed by each frame's weights.
TARNU_STAGE void widthStage(const EchoSmoothed& s, int frames, const double* wet, double* wide) {
  const GainTrack same = s.track(s.same);
  const GainTrack opposite = s.track(s.opposite);
  for (int i = 0; i < frames; ++i) {
    const Lanes w = stereo::load(wet + 2 * i);
    // (left * same + right * cross, left * cross + right * same)
    stereo::store(wide + 2 * i,
                  w * stereo::splat(same.at(i)) + stereo::swap(w) * stereo::splat(opposite.at(i)));
  }
}

// Mix stage, in place: the bloomed echoes at the ducked wet gain plus the dry inputs.
TARNU_STAGE void mixStage(const BrisquelleState& state, const EchoSmoothed& s, int frames,
                          const double* level, const double* in, double* signal) {
  const GainTrack dry = s.track(s.dry);
  const GainTrack wet = s.track(s.wet);
  for (int i = 0; i < frames; ++i) {
    const Lanes wetGain = stereo::splat(echoWetGain(state.duckFloor, level[i], wet.at(i)));
    stereo::store(signal + 2 * i, stereo::load(signal + 2 * i) * wetGain +
                                      stereo::splat(dry.at(i)) * stereo::load(in + 2 * i));
  }
}

// Reverb stage, in place: the reverb pair's comb writes from the damping states taken earlier, then
// its allpasses and mix from the comb reads taken earlier. The combs and the allpasses share no
// ring, so the writes may go first, and the allpasses then overwrite the input they no longer need.
TARNU_STAGE void reverbStage(ReverbNode& l, ReverbNode& r, const ReverbPairChunk& chunk,
                             double* signal) {
  reverbPairWriteCombs(l, r, chunk, signal);
  reverbPairAllpasses(l, r, chunk, signal, signal);
}

// Saturation stage, in place: both drive nodes and the trim.
TARNU_STAGE void driveStage(BrisquelleState& state, int frames, double* signal) {
#if TARNU_KERNEL_AVX2
  if (kernelUsesAvx2()) {  // stereo frames as they lie
    driveFramesAvx2(state.driveL, state.driveR, signal, frames, state.satTrim);
    return;
  }
#endif
  double left[ECHO_PIECE_FRAMES], right[ECHO_PIECE_FRAMES];
  for (int i = 0; i < frames; ++i) {
    left[i] = signal[2 * i];
    right[i] = signal[2 * i + 1];
  }
  drivePairBlock(state.driveL, state.driveR, left, right, frames, state.satTrim);
  for (int i = 0; i < frames; ++i) {
    signal[2 * i] = left[i];
    signal[2 * i + 1] = right[i];
  }
}

// Output stage: the output level, rounded to the float32 outputs.
TARNU_STAGE void outputStage(const EchoSmoothed& s, const EchoBlock& piece, const double* signal) {
  const GainTrack master = s.track(s.master);
  for (int i = 0; i < piece.frames; ++i) {
    stereo::storeFloats(piece.outL + i, piece.outR + i,
                        stereo::load(signal + 2 * i) * stereo::splat(master.at(i)));
  }
}

}  // namespace

bool echoStagesHold(const BrisquelleState& state, const EchoBlock& piece) {
  return inputIsSafe(piece) && crossFeedLineStagesHold(state.line, piece.frames) &&
         reverbPairChunkFrames(state.bloomL, state.bloomR, piece.frames) == piece.frames &&
         reverbPairChunkFrames(state.verbL, state.verbR, piece.frames) == piece.frames;
}

void runEchoStages(BrisquelleState& state, const EchoBlock& piece) {
  const int frames = piece.frames;
  if (frames == 0) return;  // a piece of no frames changes nothing, not even the smoothers
  EchoSmoothed smoothed;
  smoothingStage(state, frames, smoothed);

  alignas(16) double in[2 * ECHO_PIECE_FRAMES], feed[2 * ECHO_PIECE_FRAMES];
  double mono[ECHO_PIECE_FRAMES];
  // Under AVX2 the stages that have lanes of their own take them; the bits are the same.
#if TARNU_KERNEL_AVX2
  const bool avx2 = kernelUsesAvx2();
  const auto input = avx2 ? echoInputStageAvx2 : inputStage;
  const auto width = avx2 ? echoWidthStageAvx2 : widthStage;
  const auto mix = avx2 ? echoMixStageAvx2 : mixStage;
  const auto output = avx2 ? echoOutputStageAvx2 : outputStage;
#else
  const auto input = inputStage;
  const auto width = widthStage;
  const auto mix = mixStage;
  const auto output = outputStage;
#endif
  input(state, piece, in, mono, feed);

  alignas(16) double wet[2 * ECHO_PIECE_FRAMES];
  {
    alignas(16) double mod[2 * ECHO_PIECE_FRAMES];
    crossFeedLineModulation(state.line, frames, mod);
    crossFeedLineReads(state.line, frames, mod, wet);
  }
  // The echoes from here on: widened, bloomed; the bloom's comb writes wait for its damping.
  alignas(16) double wide[2 * ECHO_PIECE_FRAMES], signal[2 * ECHO_PIECE_FRAMES];
  width(smoothed, frames, wet, wide);
  ReverbPairChunk bloom;
  bloom.frames = frames;
  reverbPairOutputs(state.bloomL, state.bloomR, bloom, wide, signal);
  // The reverb stage's comb reads take nothing from this piece's signal: taken now, their damping
  // can join the recurrences.
  ReverbPairChunk verb;
  verb.frames = frames;
  if (state.verbOn != 0) reverbPairReadCombs(state.verbL, state.verbR, verb);

  double level[ECHO_PIECE_FRAMES];
  alignas(16) double filterInput[2 * ECHO_PIECE_FRAMES];
  crossFeedLineFilterInputs(frames, feed, wet, smoothed.track(smoothed.straight),
                            smoothed.track(smoothed.cross), filterInput);
#if TARNU_KERNEL_AVX2
  if (avx2) {
    recurrencesWithDampingAvx2(state, smoothed, frames, filterInput, wet, mono, level, bloom,
                               state.verbOn != 0 ? &verb : nullptr);
  } else
#endif
  {
    recurrenceStage(state, smoothed, frames, filterInput, wet, mono, level);
    dampingStage(state.bloomL, state.bloomR, bloom);
    if (state.verbOn != 0) dampingStage(state.verbL, state.verbR, verb);
  }
  reverbPairWriteCombs(state.bloomL, state.bloomR, bloom, wide);

  mix(state, smoothed, frames, level, in, signal);
  if (state.verbOn != 0) reverbStage(state.verbL, state.verbR, verb, signal);
  if (state.satOn != 0) driveStage(state, frames, signal);
  if (state.compOn != 0) compressorPairStage(state.compressorL, state.compressorR, frames, signal);
  output(smoothed, piece, signal);
}
