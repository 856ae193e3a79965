// The converter's per-frame loops, compiled by each file that includes this in that file's
// instruction set: rate_converter.cpp for the baseline, rate_converter_avx2.cpp for AVX2. The
// sums are the same in every form (each lane the baseline's operations in the same order, no
// FMA), so are the bits. Everything here has internal linkage, so no AVX2 code can stand in for
// the baseline's at link time. tests/processor/rate_converter_reference.h writes the same frames
// plainly, per tap with its own clamping: the oracle every form here is tested against.
#pragma once

#include <algorithm>
#include <cstdint>

#include "processor/rate_converter.h"

#if defined(__AVX2__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarnu {
namespace {

__extension__ typedef unsigned __int128 u128;

inline ConverterWalk makeWalk(uint64_t den, uint64_t step, uint64_t bias, int64_t startWhole,
                              uint64_t startRem) {
  ConverterWalk w{};
  w.den = den;
  w.stepWhole = step / den;
  w.stepRem = step % den;
  w.whole = startWhole;
  w.rem = startRem;
  const u128 phaseStep = static_cast<u128>(w.stepRem) * 1024u;
  w.phaseStepWhole = static_cast<uint64_t>(phaseStep / den);
  w.phaseStepRem = static_cast<uint64_t>(phaseStep % den);
  const u128 q = static_cast<u128>(w.rem) * 1024u + bias;
  w.phase = static_cast<uint64_t>(q / den);
  w.phaseRem = static_cast<uint64_t>(q % den);
  return w;
}

inline int walkRow(const ConverterWalk& w) {
  return static_cast<int>(std::min<uint64_t>(w.phase, RateConverter::kPhases - 1));
}

inline void walkAdvance(ConverterWalk& w) {
  w.whole += static_cast<int64_t>(w.stepWhole);
  w.rem += w.stepRem;
  w.phase += w.phaseStepWhole;
  w.phaseRem += w.phaseStepRem;
  if (w.phaseRem >= w.den) {
    w.phaseRem -= w.den;
    ++w.phase;
  }
  if (w.rem >= w.den) {  // 1024·rem drops by exactly 1024·den
    w.rem -= w.den;
    ++w.whole;
    w.phase -= 1024;
  }
}

// Σ row[t]·x[t] over the 32 taps as four partial sums, sum k over the taps t ≡ k (mod 4) in order
// of t, then (sum 0 + sum 1) + (sum 2 + sum 3): so the multiply-adds need not wait on one another.
inline double dot(const double* row, const float* x) {
  double acc[4] = {0.0, 0.0, 0.0, 0.0};
  for (int t = 0; t < RateConverter::kTaps; t += 4)
    for (int k = 0; k < 4; ++k) acc[k] += row[t + k] * static_cast<double>(x[t + k]);
  return (acc[0] + acc[1]) + (acc[2] + acc[3]);
}

// Both channels' dot sums at once, where every tap lies inside the held range, divided by the
// row sum in one division.
inline void interiorPair(const double* row, double rowSum, const float* left, const float* right,
                         float* outLeft, float* outRight) {
#if defined(__AVX2__)
  // The four partial sums of each channel in one register.
  __m256d l = _mm256_setzero_pd();
  __m256d r = _mm256_setzero_pd();
  // Unrolled, the compiler takes every product up front and spills them.
#pragma GCC unroll 2
  for (int t = 0; t < RateConverter::kTaps; t += 4) {
    const __m256d c = _mm256_loadu_pd(row + t);
    l = _mm256_add_pd(l, _mm256_mul_pd(c, _mm256_cvtps_pd(_mm_loadu_ps(left + t))));
    r = _mm256_add_pd(r, _mm256_mul_pd(c, _mm256_cvtps_pd(_mm_loadu_ps(right + t))));
  }
  // (l0 + l1, r0 + r1, l2 + l3, r2 + r3), then the halves added: (left sum, right sum).
  const __m256d pairs = _mm256_hadd_pd(l, r);
  const __m128d sums = _mm_add_pd(_mm256_castpd256_pd128(pairs), _mm256_extractf128_pd(pairs, 1));
  const __m128 y = _mm_cvtpd_ps(_mm_div_pd(sums, _mm_set1_pd(rowSum)));
  _mm_store_ss(outLeft, y);
  _mm_store_ss(outRight, _mm_shuffle_ps(y, y, 1));
#elif defined(__SSE2__)
  // Partial sums 0 and 1 of each channel in one register, 2 and 3 in another.
  __m128d left01 = _mm_setzero_pd();
  __m128d left23 = _mm_setzero_pd();
  __m128d right01 = _mm_setzero_pd();
  __m128d right23 = _mm_setzero_pd();
  for (int t = 0; t < RateConverter::kTaps; t += 4) {
    const __m128d c01 = _mm_loadu_pd(row + t);
    const __m128d c23 = _mm_loadu_pd(row + t + 2);
    const __m128 l = _mm_loadu_ps(left + t);
    const __m128 r = _mm_loadu_ps(right + t);
    left01 = _mm_add_pd(left01, _mm_mul_pd(c01, _mm_cvtps_pd(l)));
    left23 = _mm_add_pd(left23, _mm_mul_pd(c23, _mm_cvtps_pd(_mm_movehl_ps(l, l))));
    right01 = _mm_add_pd(right01, _mm_mul_pd(c01, _mm_cvtps_pd(r)));
    right23 = _mm_add_pd(right23, _mm_mul_pd(c23, _mm_cvtps_pd(_mm_movehl_ps(r, r))));
  }
  // (acc0 + acc1) + (acc2 + acc3), lanes (left, right).
  const __m128d sum01 =
      _mm_add_pd(_mm_unpacklo_pd(left01, right01), _mm_unpackhi_pd(left01, right01));
  const __m128d sum23 =
      _mm_add_pd(_mm_unpacklo_pd(left23, right23), _mm_unpackhi_pd(left23, right23));
  const __m128 y = _mm_cvtpd_ps(_mm_div_pd(_mm_add_pd(sum01, sum23), _mm_set1_pd(rowSum)));
  _mm_store_ss(outLeft, y);
  _mm_store_ss(outRight, _mm_shuffle_ps(y, y, 1));
#else
  *outLeft = static_cast<float>(dot(row, left) / rowSum);
  *outRight = static_cast<float>(dot(row, right) / rowSum);
#endif
}

// One filtered stereo frame near the edges of the held range [start, start + fill), or of a row
// whose taps sum to 0: taps at frames centre-15 .. centre+16 clamped into the range, so they repeat
// the edge sample; a zero row gives the sample at the centre.
inline void edgePair(const float* left, const float* right, uint64_t start, uint64_t fill,
                     int64_t centre, const double* row, double rowSum, float* outLeft,
                     float* outRight) {
  const int64_t first = centre - 15;
  const int64_t lo = static_cast<int64_t>(start);
  const int64_t hi = lo + static_cast<int64_t>(fill) - 1;
  if (rowSum == 0.0) {
    const int64_t at = std::clamp(centre, lo, hi) - lo;
    *outLeft = left[at];
    *outRight = right[at];
    return;
  }
  float xl[RateConverter::kTaps];
  float xr[RateConverter::kTaps];
  for (int t = 0; t < RateConverter::kTaps; ++t) {
    const int64_t at = std::clamp(first + t, lo, hi) - lo;
    xl[t] = left[at];
    xr[t] = right[at];
  }
  *outLeft = static_cast<float>(dot(row, xl) / rowSum);
  *outRight = static_cast<float>(dot(row, xr) / rowSum);
}

// Host input to kernel frames, while the next frame's taps lie inside the held host frames
// [start, start + fill) and at most `limit` frames; returns how many.
inline uint64_t filterToKernel(const float* inL, const float* inR, uint64_t start, uint64_t fill,
                               ConverterWalk& walk, const double* taps, const double* rowSums,
                               float* outL, float* outR, uint64_t limit) {
  const uint64_t heldEnd = start + fill;
  ConverterWalk w = walk;  // a local copy stays in registers: the output stores cannot touch it
  uint64_t produced = 0;
  while (produced < limit) {
    if (static_cast<uint64_t>(w.whole) + 16 >= heldEnd) break;
    const int p = walkRow(w);
    const double* row = taps + p * RateConverter::kTaps;
    const int64_t first = w.whole - 15 - static_cast<int64_t>(start);
    if (first >= 0 && rowSums[p] != 0.0) {  // every tap inside: the loop stops short of the end
      interiorPair(row, rowSums[p], inL + first, inR + first, outL + produced, outR + produced);
    } else {
      edgePair(inL, inR, start, fill, w.whole, row, rowSums[p], outL + produced, outR + produced);
    }
    ++produced;
    walkAdvance(w);
  }
  walk = w;
  return produced;
}

// Kernel output back to `frames` host frames; walk.whole - kKernelGuardFrames is each frame's
// kernel position, held frames [heldStart, heldStart + fill). Unavailable frames are silent.
inline void filterToHost(const float* heldL, const float* heldR, uint64_t heldStart, uint64_t fill,
                         ConverterWalk& walk, const double* taps, const double* rowSums,
                         float* const* outputs, int outputChannels, int frames) {
  const int64_t start = static_cast<int64_t>(heldStart);
  const int64_t end = start + static_cast<int64_t>(fill);
  ConverterWalk w = walk;  // a local copy stays in registers: the output stores cannot touch it
  for (int i = 0; i < frames; ++i, walkAdvance(w)) {
    const int64_t a = w.whole - RateConverter::kKernelGuardFrames;
    const bool available = a >= 0 && a >= start && a + 16 < end;
    float sample[2] = {0.0f, 0.0f};
    if (available) {
      const int p = walkRow(w);
      const double* row = taps + p * RateConverter::kTaps;
      // a + 16 < end, so only the first taps can lie outside.
      if (a - 15 >= start && rowSums[p] != 0.0) {
        interiorPair(row, rowSums[p], heldL + (a - 15 - start), heldR + (a - 15 - start),
                     &sample[0], &sample[1]);
      } else {
        edgePair(heldL, heldR, heldStart, fill, a, row, rowSums[p], &sample[0], &sample[1]);
      }
    }
    for (int j = 0; j < outputChannels; ++j)
      if (outputs[j]) outputs[j][i] = sample[j < 2 ? j : 0];
  }
  walk = w;
}

}  // namespace
}  // namespace tarnu
