// The delay line run over a block in three stages, LFO, reads, then filtered writes, for blocks
// in which no read reaches a sample the same block writes: then every read can be taken before
// the first write, and each stage is a loop of its own. The bits are those of crossFeedLineTick
// frame after frame.
#pragma once

#include "cross_feed_line.h"
#include "gain_track.h"
#include "simd_paths.h"
#include "stereo_lanes.h"

// True when the next `frames` ticks may run as stages: every read lies at least two samples
// behind the block's first write (the echo's shortest delay, 20 ms less the 6 ms sweep, keeps
// reads 672 samples behind, so this holds unless a delay is set far shorter), and no filter state
// is so large that the writes could overflow it. Feeds must be below CROSS_FEED_SAFE_LEVEL too.
bool crossFeedLineStagesHold(const CrossFeedLine& line, int frames);

// The block stages take and give stereo frames: x[2 i] is frame i's left value, x[2 i + 1] its
// right.

// The LFO's angles, (phase + phase) pi, of the block's frames; advances the phase. The phase
// wraps seldom (at most once a block at the fastest rate), so the loop leaves on a wrap instead
// of selecting on every frame: only the additions chain one frame to the next.
TARNU_HOT_INLINE void crossFeedLinePhases(CrossFeedLine& line, int frames, double* theta) {
  double phase = line.phase;
  const double step = line.phaseStep;
  for (int i = 0; i < frames;) {
    for (; i < frames; ++i) {
      theta[i] = (phase + phase) * cross_feed_detail::PI;
      phase = phase + step;
      if (phase >= 1) {
        phase = phase - 1;
        ++i;
        break;
      }
    }
  }
  line.phase = phase;
}

// The LFO: each frame's modulation in samples, the sine for the left read and the cosine for the
// right one; advances the phase.
void crossFeedLineModulation(CrossFeedLine& line, int frames, double* mod);

// Both rings' modulated and crossfaded reads at the block's write positions; advances the fades.
void crossFeedLineReads(CrossFeedLine& line, int frames, const double* mod, double* wet);

// Each frame's input to the feedback filters: its feed plus the straight and crossed feedback of
// its reads, with the gains as the echo's smoothers give them (limited as the line limits them).
void crossFeedLineFilterInputs(int frames, const double* feed, const double* wet,
                               GainTrack straight, GainTrack cross, double* input);

// The feedback filters, soft clip and write, one frame per step: a chain from frame to frame that
// a caller may run inside a loop of its own recurrences. The filter states live in the writer
// until finish.
class CrossFeedLineWriter {
 public:
  explicit CrossFeedLineWriter(const CrossFeedLine& line);

  // One frame from its filter input, the feed plus the feedback (crossFeedLineFilterInputs).
  TARNU_HOT_INLINE void step(const double* input) {
    using stereo::Lanes;
    const Lanes x = stereo::load(input);
    const Lanes hy = stereo::float32(hp.b0 * x + hz1);
    hz1 = stereo::float32((hp.b1 * x - hp.a1 * hy) + hz2);
    hz2 = stereo::float32(hp.b2 * x - hp.a2 * hy);
    const Lanes y = stereo::float32(lp.b0 * hy + lz1);
    lz1 = stereo::float32((lp.b1 * hy - lp.a1 * y) + lz2);
    lz2 = stereo::float32(lp.b2 * hy - lp.a2 * y);
    // The soft clip keeps every stored sample inside (-1, 1), whatever the loop gain.
    stereo::storeFloats(ringL + write, ringR + write, y / (stereo::abs(y) + stereo::splat(1)));
    write = write + 1 == length ? 0 : write + 1;
  }

  // The line's gains and last reads as the block's last frame leaves them, with the filters.
  void finish(CrossFeedLine& line, double straight, double cross, const double* lastWet) const;

 private:
  struct Coefficients {
    stereo::Lanes b0, b1, b2, a1, a2;
  };
  static Coefficients pair(const BiquadNode& l, const BiquadNode& r);

  float* ringL;
  float* ringR;
  int length;
  int write;
  Coefficients hp;
  Coefficients lp;
  stereo::Lanes hz1, hz2, lz1, lz2;  // (left, right) filter states
};
