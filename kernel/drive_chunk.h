// The drive pair over a chunk of up to 128 frames, in steps: the histories and first samples in,
// the oversampled points shaped, the decimation sums, the histories out. Each step keeps the
// operations of drivePairTick per channel in the same order, so the bits are the same.
// Included by the baseline (drive_node.cpp) and the AVX2 build (drive_node_avx2.cpp): internal
// linkage, so neither's code stands in for the other's.
#pragma once

#include <emmintrin.h>

#include <initializer_list>

#include "drive_node.h"

namespace {
namespace drive_chunk {

constexpr int FRAMES = 128;  // a whole block, so the histories move in and out once
constexpr int POINTS = DRIVE_HISTORY_LENGTH + DRIVE_OVERSAMPLE_FACTOR * FRAMES;

// Both histories, oldest first, then the chunk's oversampled points, as (left, right) doubles.
struct Chunk {
  alignas(32) __m128d points[POINTS];
  __m128d notFinite;  // all-ones lanes once a point is infinite or NaN
};

inline __m128d notFiniteLanes(__m128d p) {
  const __m128d d = _mm_sub_pd(p, p);
  return _mm_cmpunord_pd(d, d);
}

// The newest point of the chunk's first frame; frame n's is 4 n further on.
inline const __m128d* newest(const Chunk& c) {
  return c.points + DRIVE_HISTORY_LENGTH + DRIVE_OVERSAMPLE_FACTOR - 1;
}

// The histories into the chunk; a node not primed yet interpolates its first sample from itself.
inline void begin(DriveNode& left, DriveNode& right, double firstL, double firstR, Chunk& c) {
  c.notFinite = _mm_setzero_pd();
  for (int j = 0; j < DRIVE_HISTORY_LENGTH; ++j) {
    const __m128d p =
        _mm_set_pd(right.mirror[right.writeIndex + j], left.mirror[left.writeIndex + j]);
    c.notFinite = _mm_or_pd(c.notFinite, notFiniteLanes(p));
    c.points[j] = p;
  }
  for (DriveNode* node : {&left, &right}) {
    if (!node->primed) {
      node->previousInput = node == &left ? firstL : firstR;
      node->primed = true;
    }
  }
}

// The four shaped oversampled points of each frame, both channels side by side.
inline void shape(DriveNode& left, DriveNode& right, const double* l, const double* r, int count,
                  Chunk& c) {
  const __m128d k = drive_detail::steepnessPair(left, right);
  __m128d previous = _mm_set_pd(right.previousInput, left.previousInput);
  __m128d* out = c.points + DRIVE_HISTORY_LENGTH;
  for (int n = 0; n < count; ++n) {
    const __m128d x = _mm_set_pd(r[n], l[n]);
    const __m128d step = _mm_sub_pd(x, previous);
#pragma GCC unroll 4
    for (int s = 1; s <= DRIVE_OVERSAMPLE_FACTOR; ++s) {
      const __m128d shaped = _mm_cvtps_pd(drive_detail::shapedPointPair(previous, step, s, k));
      c.notFinite = _mm_or_pd(c.notFinite, notFiniteLanes(shaped));
      *out++ = shaped;
    }
    previous = x;
  }
  left.previousInput = l[count - 1];
  right.previousInput = r[count - 1];
}

// The decimation sums of the frames whose newest points are at `newest[0]`, `newest[4]`, ...:
// each sum in tap order without the zero taps, as in drivePairTick; FRAMES of them interleaved.
template <int N>
inline void firSums(const __m128d* newestPoint, __m128d* sums) {
#if defined(__GNUC__)
  // Opaque to the optimiser, so it reads every point afresh instead of carrying the points
  // the next frames share through spilled registers.
  __asm__("" : "+r"(newestPoint));
#endif
  __m128d y[N];
  for (int f = 0; f < N; ++f) y[f] = _mm_setzero_pd();
#pragma GCC unroll 32
  for (int i = 0; i < WAVESHAPER_FIR_TAPS; ++i) {
    if (DRIVE_FIR[i] == 0.0f) continue;
    const __m128d tap = _mm_set1_pd(static_cast<double>(DRIVE_FIR[i]));
    for (int f = 0; f < N; ++f)
      y[f] = _mm_add_pd(y[f], _mm_mul_pd(newestPoint[f * DRIVE_OVERSAMPLE_FACTOR - i], tap));
  }
  for (int f = 0; f < N; ++f) sums[f] = y[f];
}

// One frame's sum as drivePairTick forms it when a point is not finite: the zero taps decide
// between the short sum and every tap in order.
inline __m128d checkedFirSum(const __m128d* newestPoint) {
  __m128d zeroTaps = _mm_setzero_pd();
  __m128d y = _mm_setzero_pd();
  __m128d all = _mm_setzero_pd();
  for (int i = 0; i < WAVESHAPER_FIR_TAPS; ++i) {
    const __m128d product =
        _mm_mul_pd(newestPoint[-i], _mm_set1_pd(static_cast<double>(DRIVE_FIR[i])));
    if (DRIVE_FIR[i] == 0.0f) {
      zeroTaps = _mm_add_pd(zeroTaps, product);
    } else {
      y = _mm_add_pd(y, product);
    }
    all = _mm_add_pd(all, product);
  }
  return _mm_movemask_pd(_mm_cmpeq_pd(zeroTaps, _mm_setzero_pd())) == 3 ? y : all;
}

inline void put(int n, __m128d y, __m128d trim, double* l, double* r) {
  const __m128d v = _mm_mul_pd(y, trim);
  l[n] = _mm_cvtsd_f64(v);
  r[n] = _mm_cvtsd_f64(_mm_unpackhi_pd(v, v));
}

// Frames [from, count): each sum times the trim into l and r.
inline void sums(const Chunk& c, int from, int count, double trim, double* l, double* r) {
  const __m128d scale = _mm_set1_pd(trim);
  const __m128d* first = newest(c);
  int n = from;
  if (_mm_movemask_pd(c.notFinite) == 0) {
    for (; n + 4 <= count; n += 4) {
      __m128d y[4];
      firSums<4>(first + n * DRIVE_OVERSAMPLE_FACTOR, y);
      for (int f = 0; f < 4; ++f) put(n + f, y[f], scale, l, r);
    }
    for (; n < count; ++n) {
      __m128d y;
      firSums<1>(first + n * DRIVE_OVERSAMPLE_FACTOR, &y);
      put(n, y, scale, l, r);
    }
  } else {
    for (; n < count; ++n) put(n, checkedFirSum(first + n * DRIVE_OVERSAMPLE_FACTOR), scale, l, r);
  }
}

// The newest DRIVE_HISTORY_LENGTH points become the histories, oldest at the write position.
inline void finish(DriveNode& left, DriveNode& right, int count, const Chunk& c) {
  const __m128d* kept = c.points + DRIVE_OVERSAMPLE_FACTOR * count;
  for (DriveNode* node : {&left, &right}) {
    const int w = (node->writeIndex + DRIVE_OVERSAMPLE_FACTOR * count) & (DRIVE_HISTORY_LENGTH - 1);
    for (int j = 0; j < DRIVE_HISTORY_LENGTH; ++j) {
      const __m128d p = kept[j];
      const auto f = static_cast<float>(node == &left ? _mm_cvtsd_f64(p)
                                                      : _mm_cvtsd_f64(_mm_unpackhi_pd(p, p)));
      const int slot = (w + j) & (DRIVE_HISTORY_LENGTH - 1);
      node->history[slot] = f;
      node->mirror[slot] = f;
      node->mirror[slot + DRIVE_HISTORY_LENGTH] = f;
    }
    node->writeIndex = w;
  }
}

}  // namespace drive_chunk
}  // namespace
