// The delay line's three block stages. Each keeps the operations of crossFeedLineTick, in the same
// order per frame and per side; only the frames of a stage run back to back.
#include "cross_feed_line_stages.h"
#include "simd_paths.h"

#include <cstddef>

#include "cross_feed_line_avx2.h"
#include "kernel_isa.h"
#include "math/kmath.h"
#include "math/sin_cos.h"

using cross_feed_detail::ringLength;

// Runs the delay line over a block in passes that hand on stereo arrays: crossFeedLineModulation
// fills mod, crossFeedLineReads turns mod into wet, crossFeedLineFilterInputs mixes wet into the
// feed, and CrossFeedLineWriter filters and stores the result. The check here must pass first.
// Reads and writer both start from line.writeIndex, which moves only in finish, so a block's reads
// must come before its finish, and that finish before the next block's reads.
bool crossFeedLineStagesHold(const CrossFeedLine& line, int frames) {
  double nearest = kmath::min(line.delayL, line.delayR);
  // A previous delay counts only while its fade runs, since until then the reads are still given
  // it.
  if (line.fadeL < 1) nearest = kmath::min(nearest, line.previousDelayL);
  if (line.fadeR < 1) nearest = kmath::min(nearest, line.previousDelayR);
  // A read at frame i with delay d lies at most i - d + 1 past the block's first write; the
  // modulation moves d by at most modDepth either way, and the read limits d to the ring less 2.
  const double reach = static_cast<double>(frames) + 1;
  // For 128 frames reach is 129: at a nearest modulated delay of 129 the last frame, i = 127,
  // reads no later than 127 - 129 + 1 = -1, just before the first write. The ring must then hold
  // at least 131 samples.
  const bool behind = nearest - line.modDepth >= reach && ringLength(line.bufferL) - 2 >= reach;
  return behind && crossFeedLineStatesAreSafe(line);
}

TARNU_STAGE void crossFeedLineModulation(CrossFeedLine& line, int frames, double* mod) {
#if TARNU_KERNEL_AVX2
  if (kernelUsesAvx2()) {
    crossFeedLineModulationAvx2(line, frames, mod);
    return;
  }
#endif
  // Room for 128 angles, so frames must not exceed 128.
  double theta[128];
  crossFeedLinePhases(line, frames, theta);
  const stereo::Lanes depth = stereo::splat(line.modDepth);
  for (int i = 0; i < frames; ++i) {
    double sine;
    double cosine;
    kmath::sinCosInline(theta[i], sine, cosine);
    // One angle drives both sides a quarter turn apart: at angle 0 the pair is (0, modDepth).
    // crossFeedLineStagesHold subtracts modDepth as the largest swing.
    stereo::store(mod + 2 * i, stereo::make(sine, cosine) * depth);
  }
}

TARNU_STAGE void crossFeedLineReads(CrossFeedLine& line, int frames, const double* mod,
                                    double* wet) {
#if TARNU_KERNEL_AVX2
  // A block that starts in mid-fade stays in the loop below. With SSE2 that loop tests the fades
  // again on each frame and takes the paired read once both have reached 1.
  if (kernelUsesAvx2() && line.fadeL >= 1 && line.fadeR >= 1) {
    crossFeedLineReadsAvx2(line, frames, mod, wet);
    return;
  }
#endif
  const int length = static_cast<int>(line.bufferL.length);
  int write = line.writeIndex;
  for (int i = 0; i < frames; ++i) {
    const auto w = static_cast<double>(write);
    const double modL = mod[2 * i];
    const double modR = mod[2 * i + 1];
#if TARNU_KERNEL_SSE2
    if (line.fadeL >= 1 && line.fadeR >= 1) {
      using namespace cross_feed_detail;
      const __m128d lengths = _mm_set_pd(ringLength(line.bufferR), ringLength(line.bufferL));
      const __m128d delay =
          _mm_add_pd(_mm_loadu_pd(mod + 2 * i), _mm_set_pd(line.delayR, line.delayL));
      _mm_storeu_pd(wet + 2 * i, readLinePair(line.bufferL, line.bufferR, w, delay, lengths));
    } else
#endif
    {
      wet[2 * i] =
          readFaded(line.bufferL, w, modL + line.delayL, modL + line.previousDelayL, line.fadeL);
      wet[2 * i + 1] =
          readFaded(line.bufferR, w, modR + line.delayR, modR + line.previousDelayR, line.fadeR);
      cross_feed_detail::advanceFade(line.fadeL, line.fadeStep);
      cross_feed_detail::advanceFade(line.fadeR, line.fadeStep);
    }
    write = write + 1 == length ? 0 : write + 1;
  }
}

CrossFeedLineWriter::Coefficients CrossFeedLineWriter::pair(const BiquadNode& l,
                                                            const BiquadNode& r) {
  return Coefficients{stereo::make(l.b0, r.b0), stereo::make(l.b1, r.b1), stereo::make(l.b2, r.b2),
                      stereo::make(l.a1, r.a1), stereo::make(l.a2, r.a2)};
}

// Copies the states and position but only borrows the ring pointers: step stores straight into the
// line's rings, while the line's own states and index stay old until finish.
CrossFeedLineWriter::CrossFeedLineWriter(const CrossFeedLine& line)
    : ringL(line.bufferL.samples.get()),
      ringR(line.bufferR.samples.get()),
      length(static_cast<int>(line.bufferL.length)),
      write(line.writeIndex),
      hp(pair(line.highpassL, line.highpassR)),
      lp(pair(line.lowpassL, line.lowpassR)),
      hz1(stereo::make(line.highpassL.z1, line.highpassR.z1)),
      hz2(stereo::make(line.highpassL.z2, line.highpassR.z2)),
      lz1(stereo::make(line.lowpassL.z1, line.lowpassR.z1)),
      lz2(stereo::make(line.lowpassL.z2, line.lowpassR.z2)) {}

TARNU_STAGE void crossFeedLineFilterInputs(int frames, const double* feed, const double* wet,
                                           GainTrack straight, GainTrack cross, double* input) {
  using cross_feed_detail::limitAtLeastZero;
  // (feedL + ((wetL * straight) + (wetR * cross)), feedR + ((wetR * straight) + (wetL * cross)))
  auto frame = [&](int i, stereo::Lanes s, stereo::Lanes c) {
    const stereo::Lanes w = stereo::load(wet + 2 * i);
    // With wet (1, 2), s = 0.5 and c = 0.25 the feedback is (0.5 + 0.5, 1 + 0.25) = (1, 1.25).
    stereo::store(input + 2 * i, stereo::load(feed + 2 * i) + (w * s + stereo::swap(w) * c));
  };
  if (straight.mask == 0 && cross.mask == 0) {  // settled gains: limited once
    const stereo::Lanes s =
        stereo::splat(limitAtLeastZero(straight.values[0], CROSS_FEED_MAX_FEEDBACK));
    const stereo::Lanes c =
        stereo::splat(limitAtLeastZero(cross.values[0], CROSS_FEED_MAX_FEEDBACK));
    for (int i = 0; i < frames; ++i) frame(i, s, c);
    return;
  }
  for (int i = 0; i < frames; ++i) {
    frame(i, stereo::splat(limitAtLeastZero(straight.at(i), CROSS_FEED_MAX_FEEDBACK)),
          stereo::splat(limitAtLeastZero(cross.at(i), CROSS_FEED_MAX_FEEDBACK)));
  }
}

// Call after the block's last step, with lastWet at the last frame's pair. Without it the next
// block would filter from old states and write over the same positions.
void CrossFeedLineWriter::finish(CrossFeedLine& line, double straight, double cross,
                                 const double* lastWet) const {
  line.highpassL.z1 = stereo::left(hz1);
  line.highpassR.z1 = stereo::right(hz1);
  line.highpassL.z2 = stereo::left(hz2);
  line.highpassR.z2 = stereo::right(hz2);
  line.lowpassL.z1 = stereo::left(lz1);
  line.lowpassR.z1 = stereo::right(lz1);
  line.lowpassL.z2 = stereo::left(lz2);
  line.lowpassR.z2 = stereo::right(lz2);
  line.writeIndex = write;
  setCrossFeedLineFeedback(line, straight, cross);
  line.lastWetL = lastWet[0];
  line.lastWetR = lastWet[1];
}
