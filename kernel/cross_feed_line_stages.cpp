// The delay line's three block stages. Each keeps the operations of crossFeedLineTick, in the same
// order per frame and per side; only the frames of a stage run back to back.
#include "cross_feed_line_stages.h"

#include <cstddef>

#include "math/kmath.h"
#include "math/sin_cos.h"

using cross_feed_detail::limitAtLeastZero;
using cross_feed_detail::ringLength;

bool crossFeedLineStagesHold(const CrossFeedLine& line, int frames) {
  double nearest = kmath::min(line.delayL, line.delayR);
  if (line.fadeL < 1) nearest = kmath::min(nearest, line.previousDelayL);
  if (line.fadeR < 1) nearest = kmath::min(nearest, line.previousDelayR);
  // A read at frame i with delay d lies at most i - d + 1 past the block's first write; the
  // modulation moves d by at most modDepth either way, and the read limits d to the ring less 2.
  const double reach = static_cast<double>(frames) + 1;
  const bool behind = nearest - line.modDepth >= reach && ringLength(line.bufferL) - 2 >= reach;
  return behind && crossFeedLineStatesAreSafe(line);
}

void crossFeedLineModulation(CrossFeedLine& line, int frames, double* modL, double* modR) {
  double phase = line.phase;
  const double step = line.phaseStep;
  const double depth = line.modDepth;
  for (int i = 0; i < frames; ++i) {
    const double theta = (phase + phase) * cross_feed_detail::PI;
    double sine;
    double cosine;
    kmath::sinCosInline(theta, sine, cosine);
    modL[i] = sine * depth;
    modR[i] = cosine * depth;
    phase = phase + step;
    if (phase >= 1) phase = phase - 1;
  }
  line.phase = phase;
}

void crossFeedLineReads(CrossFeedLine& line, int frames, const double* modL, const double* modR, double* wetL,
                        double* wetR) {
  const int length = static_cast<int>(line.bufferL.length);
  int write = line.writeIndex;
  for (int i = 0; i < frames; ++i) {
    const auto w = static_cast<double>(write);
#if defined(__SSE2__)
    if (line.fadeL >= 1 && line.fadeR >= 1) {
      using namespace cross_feed_detail;
      const __m128d lengths = _mm_set_pd(ringLength(line.bufferR), ringLength(line.bufferL));
      const __m128d delay = _mm_add_pd(_mm_set_pd(modR[i], modL[i]), _mm_set_pd(line.delayR, line.delayL));
      const __m128d wet = readLinePair(line.bufferL, line.bufferR, w, delay, lengths);
      _mm_storel_pd(wetL + i, wet);
      _mm_storeh_pd(wetR + i, wet);
    } else
#endif
    {
      wetL[i] = readFaded(line.bufferL, w, modL[i] + line.delayL, modL[i] + line.previousDelayL, line.fadeL);
      wetR[i] = readFaded(line.bufferR, w, modR[i] + line.delayR, modR[i] + line.previousDelayR, line.fadeR);
      cross_feed_detail::advanceFade(line.fadeL, line.fadeStep);
      cross_feed_detail::advanceFade(line.fadeR, line.fadeStep);
    }
    write = write + 1 == length ? 0 : write + 1;
  }
}

#if defined(__SSE2__)
void crossFeedLineWrites(CrossFeedLine& line, int frames, const double* feedL, const double* feedR,
                         const double* wetL, const double* wetR, GainTrack straight, GainTrack cross) {
  using namespace cross_feed_detail;
  if (frames == 0) return;
  const BiquadPairCoefficients hp = biquadPairCoefficients(line.highpassL, line.highpassR);
  const BiquadPairCoefficients lp = biquadPairCoefficients(line.lowpassL, line.lowpassR);
  __m128d hz1 = _mm_set_pd(line.highpassR.z1, line.highpassL.z1);
  __m128d hz2 = _mm_set_pd(line.highpassR.z2, line.highpassL.z2);
  __m128d lz1 = _mm_set_pd(line.lowpassR.z1, line.lowpassL.z1);
  __m128d lz2 = _mm_set_pd(line.lowpassR.z2, line.lowpassL.z2);
  const __m128d one = _mm_set1_pd(1);
  const __m128d signBit = _mm_set1_pd(-0.0);
  float* ringL = line.bufferL.samples.get();
  float* ringR = line.bufferR.samples.get();
  const int length = static_cast<int>(line.bufferL.length);
  int write = line.writeIndex;
  double s = 0;
  double c = 0;
  for (int i = 0; i < frames; ++i) {
    s = limitAtLeastZero(straight.at(i), CROSS_FEED_MAX_FEEDBACK);
    c = limitAtLeastZero(cross.at(i), CROSS_FEED_MAX_FEEDBACK);
    const __m128d wet = _mm_set_pd(wetR[i], wetL[i]);
    const __m128d x = _mm_add_pd(_mm_set_pd(feedR[i], feedL[i]),
                                 _mm_add_pd(_mm_mul_pd(wet, _mm_set1_pd(s)), _mm_mul_pd(swapLanes(wet), _mm_set1_pd(c))));
    const __m128d hy = float32Pair(_mm_add_pd(_mm_mul_pd(hp.b0, x), hz1));
    hz1 = float32Pair(_mm_add_pd(_mm_sub_pd(_mm_mul_pd(hp.b1, x), _mm_mul_pd(hp.a1, hy)), hz2));
    hz2 = float32Pair(_mm_sub_pd(_mm_mul_pd(hp.b2, x), _mm_mul_pd(hp.a2, hy)));
    const __m128d y = float32Pair(_mm_add_pd(_mm_mul_pd(lp.b0, hy), lz1));
    lz1 = float32Pair(_mm_add_pd(_mm_sub_pd(_mm_mul_pd(lp.b1, hy), _mm_mul_pd(lp.a1, y)), lz2));
    lz2 = float32Pair(_mm_sub_pd(_mm_mul_pd(lp.b2, hy), _mm_mul_pd(lp.a2, y)));
    const __m128 clipped = _mm_cvtpd_ps(_mm_div_pd(y, _mm_add_pd(_mm_andnot_pd(signBit, y), one)));
    _mm_store_ss(ringL + write, clipped);
    _mm_store_ss(ringR + write, _mm_shuffle_ps(clipped, clipped, 1));
    write = write + 1 == length ? 0 : write + 1;
  }
  _mm_storel_pd(&line.highpassL.z1, hz1);
  _mm_storeh_pd(&line.highpassR.z1, hz1);
  _mm_storel_pd(&line.highpassL.z2, hz2);
  _mm_storeh_pd(&line.highpassR.z2, hz2);
  _mm_storel_pd(&line.lowpassL.z1, lz1);
  _mm_storeh_pd(&line.lowpassR.z1, lz1);
  _mm_storel_pd(&line.lowpassL.z2, lz2);
  _mm_storeh_pd(&line.lowpassR.z2, lz2);
  line.writeIndex = write;
  line.straightFeedback = s;
  line.crossFeedback = c;
  line.lastWetL = wetL[frames - 1];
  line.lastWetR = wetR[frames - 1];
}
#else
void crossFeedLineWrites(CrossFeedLine& line, int frames, const double* feedL, const double* feedR,
                         const double* wetL, const double* wetR, GainTrack straight, GainTrack cross) {
  if (frames == 0) return;
  const int length = static_cast<int>(line.bufferL.length);
  int write = line.writeIndex;
  for (int i = 0; i < frames; ++i) {
    setCrossFeedLineFeedback(line, straight.at(i), cross.at(i));
    const double xL = feedL[i] + ((wetL[i] * line.straightFeedback) + (wetR[i] * line.crossFeedback));
    const double yL = biquadNodeTick(line.lowpassL, biquadNodeTick(line.highpassL, xL));
    const double xR = feedR[i] + ((wetR[i] * line.straightFeedback) + (wetL[i] * line.crossFeedback));
    const double yR = biquadNodeTick(line.lowpassR, biquadNodeTick(line.highpassR, xR));
    line.bufferL.samples[write] = static_cast<float>(yL / (kmath::fabs(yL) + 1));
    line.bufferR.samples[write] = static_cast<float>(yR / (kmath::fabs(yR) + 1));
    write = write + 1 == length ? 0 : write + 1;
  }
  line.writeIndex = write;
  line.lastWetL = wetL[frames - 1];
  line.lastWetR = wetR[frames - 1];
}
#endif
