// The drive pair's chunk in AVX2 lanes: each frame's four oversampled points shaped two at a
// time (both channels of two points per register), then the decimation sums of eight frames side
// by side, two frames per register, each tap's points of two frames in one load. The frames come
// and go as stereo frames, as the echo holds them. Every lane keeps the baseline's operations and
// order.
#include "drive_node.h"

#include "simd_paths.h"

#if TARNU_KERNEL_AVX2
#include <immintrin.h>

#include "drive_chunk.h"

namespace {

// Each point beside the one four later, the same oversampled point of the next frame:
// points[j] = (left j, right j, left j + 4, right j + 4). The sums of two neighbouring frames then
// take each tap's points in one load.
struct FramePairs {
  alignas(32) double points[drive_chunk::POINTS][4];
};

// The pairs whose points both lie in the histories.
void pairHistories(const drive_chunk::Chunk& c, FramePairs& pairs) {
  const double* p = reinterpret_cast<const double*>(c.points);
  for (int j = 0; j + DRIVE_OVERSAMPLE_FACTOR < DRIVE_HISTORY_LENGTH; ++j) {
    _mm_store_pd(pairs.points[j], _mm_load_pd(p + 2 * j));
    _mm_store_pd(pairs.points[j] + 2, _mm_load_pd(p + 2 * (j + DRIVE_OVERSAMPLE_FACTOR)));
  }
}

// Both channels of points 1 and 2, then of points 3 and 4, of every frame; Checked marks the chunk
// when a point is not finite (inputsAreModerate tells when none can be).
template <bool Checked>
void shapeAvx2(DriveNode& left, DriveNode& right, const double* frames, int count,
               drive_chunk::Chunk& c, FramePairs& pairs) {
  const __m128d k2 = drive_detail::steepnessPair(left, right);
  const __m256d k = _mm256_broadcast_pd(&k2);
  const __m256d one = _mm256_set1_pd(1);
  const __m256d gain = _mm256_add_pd(k, one);
  const __m256d signBit = _mm256_set1_pd(-0.0);
  const __m256d early = _mm256_set_pd(0.5, 0.5, 0.25, 0.25);  // l / 4 for points 1 and 2
  const __m256d late = _mm256_set_pd(1.0, 1.0, 0.75, 0.75);   // and for points 3 and 4
  __m128d previous = _mm_set_pd(right.previousInput, left.previousInput);
  __m256d notFinite = _mm256_setzero_pd();
  double* out = reinterpret_cast<double*>(c.points + DRIVE_HISTORY_LENGTH);
  // The previous frame's points (the histories' newest four before the first frame), which the
  // pairs join to this frame's.
  __m256d earlier[2] = {_mm256_load_pd(out - 8), _mm256_load_pd(out - 4)};
  double* joined = pairs.points[DRIVE_HISTORY_LENGTH - DRIVE_OVERSAMPLE_FACTOR];
  for (int n = 0; n < count; ++n) {
    const __m128d x = _mm_loadu_pd(frames + 2 * n);
    const __m256d step = _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(&x));
    const __m256d from = _mm256_broadcast_pd(&previous);
    const __m256d stepPrev = _mm256_sub_pd(step, from);
    for (int half = 0; half < 2; ++half) {
      const __m256d fraction = half == 0 ? early : late;
      const __m256d m = _mm256_add_pd(_mm256_mul_pd(stepPrev, fraction), from);
      const __m256d magnitude = _mm256_andnot_pd(signBit, m);
      const __m256d shaped = _mm256_cvtps_pd(_mm256_cvtpd_ps(
          _mm256_div_pd(_mm256_mul_pd(m, gain), _mm256_add_pd(_mm256_mul_pd(magnitude, k), one))));
      if (Checked) {
        const __m256d d = _mm256_sub_pd(shaped, shaped);
        notFinite = _mm256_or_pd(notFinite, _mm256_cmp_pd(d, d, _CMP_UNORD_Q));
      }
      _mm256_store_pd(out, shaped);
      out += 4;
      _mm256_store_pd(joined, _mm256_permute2f128_pd(earlier[half], shaped, 0x20));
      _mm256_store_pd(joined + 4, _mm256_permute2f128_pd(earlier[half], shaped, 0x31));
      joined += 8;
      earlier[half] = shaped;
    }
    previous = x;
  }
  c.notFinite = _mm_or_pd(c.notFinite, _mm_or_pd(_mm256_castpd256_pd128(notFinite),
                                                 _mm256_extractf128_pd(notFinite, 1)));
  left.previousInput = frames[2 * (count - 1)];
  right.previousInput = frames[2 * (count - 1) + 1];
}

// The sums of frames n .. n + 7, frames (n + 2q, n + 2q + 1) in register q, each times the trim,
// stored as they lie: two stereo frames.
void sumsOfEight(const FramePairs& pairs, int n, double trim, double* frames) {
  const double(*base)[4] = pairs.points + (DRIVE_HISTORY_LENGTH + DRIVE_OVERSAMPLE_FACTOR - 1) +
                           n * DRIVE_OVERSAMPLE_FACTOR;
#if defined(__GNUC__)
  // As in the baseline: every point read afresh rather than carried through spills.
  __asm__("" : "+r"(base));
#endif
  __m256d y[4];
  for (__m256d& sum : y) sum = _mm256_setzero_pd();
#pragma GCC unroll 32
  for (int i = 0; i < WAVESHAPER_FIR_TAPS; ++i) {
    if (DRIVE_FIR[i] == 0.0f) continue;
    const __m256d tap = _mm256_set1_pd(static_cast<double>(DRIVE_FIR[i]));
    for (int q = 0; q < 4; ++q) {
      const __m256d points = _mm256_load_pd(base[2 * q * DRIVE_OVERSAMPLE_FACTOR - i]);
      y[q] = _mm256_add_pd(y[q], _mm256_mul_pd(points, tap));
    }
  }
  const __m256d scale = _mm256_set1_pd(trim);
  for (int q = 0; q < 4; ++q)
    _mm256_storeu_pd(frames + 2 * (n + 2 * q), _mm256_mul_pd(y[q], scale));
}

// True when the chunk's inputs and the nodes' previous inputs are all below 2^100 in magnitude
// (so finite): every interpolated point then is too, and its shaped value (at most 101 times it)
// is a finite float32, so the shaping need not check its points.
bool inputsAreModerate(const DriveNode& left, const DriveNode& right, const double* frames,
                       int count) {
  const __m256d signBit = _mm256_set1_pd(-0.0);
  const __m256d bound = _mm256_set1_pd(0x1p100);
  __m256d moderate = _mm256_cmp_pd(
      _mm256_andnot_pd(signBit, _mm256_set_pd(0, 0, right.previousInput, left.previousInput)),
      bound, _CMP_LT_OQ);
  int i = 0;
  for (; i + 2 <= count; i += 2)
    moderate = _mm256_and_pd(
        moderate, _mm256_cmp_pd(_mm256_andnot_pd(signBit, _mm256_loadu_pd(frames + 2 * i)), bound,
                                _CMP_LT_OQ));
  bool ok = _mm256_movemask_pd(moderate) == 0xf;
  for (; i < count; ++i)
    ok = ok && kmath::fabs(frames[2 * i]) < 0x1p100 && kmath::fabs(frames[2 * i + 1]) < 0x1p100;
  return ok;
}

}  // namespace

void driveFramesAvx2(DriveNode& left, DriveNode& right, double* frames, int count, double trim) {
  if (count == 0) return;
  drive_chunk::Chunk chunk;
  FramePairs pairs;
  drive_chunk::begin(left, right, frames[0], frames[1], chunk);
  pairHistories(chunk, pairs);
  if (inputsAreModerate(left, right, frames, count)) {
    shapeAvx2<false>(left, right, frames, count, chunk, pairs);
  } else {
    shapeAvx2<true>(left, right, frames, count, chunk, pairs);
  }
  int n = 0;
  if (_mm_movemask_pd(chunk.notFinite) == 0) {
    for (; n + 8 <= count; n += 8) sumsOfEight(pairs, n, trim, frames);
  }
  if (n < count) {
    // The rest (a short tail, or every frame when a point is not finite) through the baseline's
    // sums, which take the channels apart.
    double l[drive_chunk::FRAMES], r[drive_chunk::FRAMES];
    drive_chunk::sums(chunk, n, count, trim, l, r);
    for (int i = n; i < count; ++i) {
      frames[2 * i] = l[i];
      frames[2 * i + 1] = r[i];
    }
  }
  drive_chunk::finish(left, right, count, chunk);
}
#endif
