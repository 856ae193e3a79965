// The echo's small stages (inputs, width, mix, output) two stereo frames to an AVX2 register:
// lanes (left, right) of frame i, then of frame i + 1, each the baseline's operations in order.
#include "echo_stages.h"

#include "simd_paths.h"

#if TARNU_KERNEL_AVX2
#include <immintrin.h>

namespace {

// Frames i and i + 1 of two planar float channels as (left i, right i, left i + 1, right i + 1).
__m256d loadFrames(const float* left, const float* right) {
  // Two floats each, through the 64-bit loads that take any alignment.
  const __m128 l = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(left)));
  const __m128 r = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(right)));
  return _mm256_cvtps_pd(_mm_unpacklo_ps(l, r));
}

// The other way: rounded to float32, frames i and i + 1 into each planar channel.
void storeFrames(float* left, float* right, __m256d frames) {
  const __m128 f = _mm256_cvtpd_ps(frames);  // (left i, right i, left i + 1, right i + 1)
  const __m128 split = _mm_shuffle_ps(f, f, _MM_SHUFFLE(3, 1, 2, 0));
  const __m128i words = _mm_castps_si128(split);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(left), words);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(right), _mm_unpackhi_epi64(words, words));
}

// A gain per frame for frames i and i + 1, each across both channels.
__m256d perFrame(const GainTrack& track, int i) {
  if (track.mask == 0) return _mm256_set1_pd(track.values[0]);
  return _mm256_permute4x64_pd(_mm256_castpd128_pd256(_mm_loadu_pd(track.values + i)), 0x50);
}

// (right, left) within each frame.
__m256d swapChannels(__m256d x) { return _mm256_permute_pd(x, 0x5); }

}  // namespace

void echoInputStageAvx2(const BrisquelleState& state, const EchoBlock& piece, double* in,
                        double* mono, double* feed) {
  const int frames = piece.frames;
  const int fed = state.seedMode == 0 ? -1 : (state.seedMode == SEED_LEFT ? 0 : 1);
  // Where the seed mode puts the mono sum: the left lanes, the right lanes or neither.
  const __m256d monoLanes = fed < 0    ? _mm256_setzero_pd()
                            : fed == 0 ? _mm256_castsi256_pd(_mm256_set_epi64x(0, -1, 0, -1))
                                       : _mm256_castsi256_pd(_mm256_set_epi64x(-1, 0, -1, 0));
  int i = 0;
  for (; i + 2 <= frames; i += 2) {
    const __m256d x = loadFrames(piece.inL + i, piece.inR + i);
    // A non-finite sample (x - x not 0) reads as silence.
    const __m256d finite = _mm256_cmp_pd(_mm256_sub_pd(x, x), _mm256_setzero_pd(), _CMP_EQ_OQ);
    const __m256d read = _mm256_and_pd(finite, x);
    _mm256_storeu_pd(in + 2 * i, read);
    // (left + right) of each frame in both its lanes, halved and rounded to float32.
    const __m256d sum = _mm256_hadd_pd(read, read);
    const __m256d m = _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_mul_pd(sum, _mm256_set1_pd(0.5))));
    mono[i] = _mm256_cvtsd_f64(m);
    mono[i + 1] = _mm_cvtsd_f64(_mm256_extractf128_pd(m, 1));
    _mm256_storeu_pd(feed + 2 * i, fed < 0 ? read : _mm256_and_pd(monoLanes, m));
  }
  for (; i < frames; ++i) {
    const double inL = echoInputSample(piece.inL[i]);
    const double inR = echoInputSample(piece.inR[i]);
    in[2 * i] = inL;
    in[2 * i + 1] = inR;
    mono[i] = kmath::float32((inL + inR) * 0.5);
    feed[2 * i] = fed < 0 ? inL : (fed == 0 ? mono[i] : 0);
    feed[2 * i + 1] = fed < 0 ? inR : (fed == 0 ? 0 : mono[i]);
  }
}

void echoWidthStageAvx2(const EchoSmoothed& s, int frames, const double* wet, double* wide) {
  const GainTrack same = s.track(s.same);
  const GainTrack opposite = s.track(s.opposite);
  int i = 0;
  for (; i + 2 <= frames; i += 2) {
    const __m256d w = _mm256_loadu_pd(wet + 2 * i);
    // (left * same + right * cross, left * cross + right * same) per frame.
    _mm256_storeu_pd(wide + 2 * i,
                     _mm256_add_pd(_mm256_mul_pd(w, perFrame(same, i)),
                                   _mm256_mul_pd(swapChannels(w), perFrame(opposite, i))));
  }
  for (; i < frames; ++i) {
    const double l = wet[2 * i];
    const double r = wet[2 * i + 1];
    wide[2 * i] = l * same.at(i) + r * opposite.at(i);
    wide[2 * i + 1] = r * same.at(i) + l * opposite.at(i);
  }
}

void echoMixStageAvx2(const BrisquelleState& state, const EchoSmoothed& s, int frames,
                      const double* level, const double* in, double* signal) {
  const GainTrack dry = s.track(s.dry);
  const GainTrack wet = s.track(s.wet);
  const __m256d floor = _mm256_set1_pd(state.duckFloor);
  const __m256d one = _mm256_set1_pd(1);
  const __m256d full = _mm256_set1_pd(DUCK_SIDECHAIN_FULL);
  int i = 0;
  for (; i + 2 <= frames; i += 2) {
    // echoWetGain per frame: r = level / full; g = 1 below 0, else 1 - min(r, 1).
    const __m256d r = _mm256_div_pd(
        _mm256_permute4x64_pd(_mm256_castpd128_pd256(_mm_loadu_pd(level + i)), 0x50), full);
    const __m256d limited = _mm256_blendv_pd(r, one, _mm256_cmp_pd(one, r, _CMP_LT_OQ));
    const __m256d g = _mm256_blendv_pd(_mm256_sub_pd(one, limited), one,
                                       _mm256_cmp_pd(r, _mm256_setzero_pd(), _CMP_LT_OQ));
    const __m256d wetGain = _mm256_mul_pd(
        _mm256_add_pd(floor, _mm256_mul_pd(g, _mm256_sub_pd(one, floor))), perFrame(wet, i));
    _mm256_storeu_pd(signal + 2 * i,
                     _mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(signal + 2 * i), wetGain),
                                   _mm256_mul_pd(perFrame(dry, i), _mm256_loadu_pd(in + 2 * i))));
  }
  for (; i < frames; ++i) {
    const double wetGain = echoWetGain(state.duckFloor, level[i], wet.at(i));
    signal[2 * i] = (signal[2 * i] * wetGain) + (dry.at(i) * in[2 * i]);
    signal[2 * i + 1] = (signal[2 * i + 1] * wetGain) + (dry.at(i) * in[2 * i + 1]);
  }
}

void echoOutputStageAvx2(const EchoSmoothed& s, const EchoBlock& piece, const double* signal) {
  const GainTrack master = s.track(s.master);
  int i = 0;
  for (; i + 2 <= piece.frames; i += 2) {
    storeFrames(piece.outL + i, piece.outR + i,
                _mm256_mul_pd(_mm256_loadu_pd(signal + 2 * i), perFrame(master, i)));
  }
  for (; i < piece.frames; ++i) {
    piece.outL[i] = static_cast<float>(signal[2 * i] * master.at(i));
    piece.outR[i] = static_cast<float>(signal[2 * i + 1] * master.at(i));
  }
}
#endif
