// Four-times oversampled soft saturator: linear interpolation up, shaper, 31-tap FIR down.
#include "simd_paths.h"
#include "drive_node.h"

#include "math/kmath.h"

DriveNode initDriveNode(double sampleRate) {
  DriveNode node{};
  node.amount = 0.4;
  node.sampleRate = sampleRate;
  return node;
}

void setDriveAmount(DriveNode& node, double amount) { node.amount = kmath::clamp(amount, 0, 1); }

void resetDriveNode(DriveNode& node) {
  node.previousInput = 0;
  node.primed = false;
  for (float& sample : node.history) sample = 0.0f;
  for (float& sample : node.mirror) sample = 0.0f;
  node.writeIndex = 0;
}

namespace drive_detail {

double firInOrder(const DriveNode& node) {
  const float* h = newest(node);
  double y = 0;
  for (int i = 0; i < WAVESHAPER_FIR_TAPS; ++i) y = y + static_cast<double>(h[-i]) * static_cast<double>(DRIVE_FIR[i]);
  return y;
}

}  // namespace drive_detail

#if TARNU_KERNEL_SSE2
namespace {

constexpr int DRIVE_CHUNK_FRAMES = 128;  // a whole block, so the history moves in and out once
constexpr int DRIVE_POINTS = DRIVE_HISTORY_LENGTH + DRIVE_OVERSAMPLE_FACTOR * DRIVE_CHUNK_FRAMES;

// The decimation sum of the frames whose newest points are at `newest[0]`, `newest[4]`, ...:
// each sum in tap order without the zero taps, as in drivePairTick; FRAMES of them interleaved.
template <int FRAMES>
TARNU_HOT_INLINE void firSums(const __m128d* newest, __m128d* sums) {
#if defined(__GNUC__)
  // Opaque to the optimiser, so it reads every point afresh instead of carrying the points
  // the next frames share through spilled registers.
  __asm__("" : "+r"(newest));
#endif
  __m128d y[FRAMES];
  for (int f = 0; f < FRAMES; ++f) y[f] = _mm_setzero_pd();
#pragma GCC unroll 32
  for (int i = 0; i < WAVESHAPER_FIR_TAPS; ++i) {
    if (DRIVE_FIR[i] == 0.0f) continue;
    const __m128d tap = _mm_set1_pd(static_cast<double>(DRIVE_FIR[i]));
    for (int f = 0; f < FRAMES; ++f)
      y[f] = _mm_add_pd(y[f], _mm_mul_pd(newest[f * DRIVE_OVERSAMPLE_FACTOR - i], tap));
  }
  for (int f = 0; f < FRAMES; ++f) sums[f] = y[f];
}

// One frame's sum as drivePairTick forms it when a point is not finite: the zero taps decide
// between the short sum and every tap in order.
__m128d checkedFirSum(const __m128d* newest) {
  __m128d zeroTaps = _mm_setzero_pd();
  __m128d y = _mm_setzero_pd();
  __m128d all = _mm_setzero_pd();
  for (int i = 0; i < WAVESHAPER_FIR_TAPS; ++i) {
    const __m128d product = _mm_mul_pd(newest[-i], _mm_set1_pd(static_cast<double>(DRIVE_FIR[i])));
    if (DRIVE_FIR[i] == 0.0f) {
      zeroTaps = _mm_add_pd(zeroTaps, product);
    } else {
      y = _mm_add_pd(y, product);
    }
    all = _mm_add_pd(all, product);
  }
  return _mm_movemask_pd(_mm_cmpeq_pd(zeroTaps, _mm_setzero_pd())) == 3 ? y : all;
}

void prime(DriveNode& node, double x) {
  if (!node.primed) {
    node.previousInput = x;
    node.primed = true;
  }
}

// Up to DRIVE_CHUNK_FRAMES frames: `points` holds both histories, oldest first, then the new
// oversampled points, as (left, right) doubles.
void driveChunk(DriveNode& left, DriveNode& right, double* l, double* r, int count, double trim) {
  alignas(16) __m128d points[DRIVE_POINTS];
  __m128d notFinite = _mm_setzero_pd();
  for (int j = 0; j < DRIVE_HISTORY_LENGTH; ++j) {
    const __m128d p = _mm_set_pd(right.mirror[right.writeIndex + j], left.mirror[left.writeIndex + j]);
    const __m128d d = _mm_sub_pd(p, p);
    notFinite = _mm_or_pd(notFinite, _mm_cmpunord_pd(d, d));
    points[j] = p;
  }
  prime(left, l[0]);
  prime(right, r[0]);
  const __m128d k = _mm_set_pd(kmath::clamp(right.amount, 0, 1) * 100, kmath::clamp(left.amount, 0, 1) * 100);
  const __m128d one = _mm_set1_pd(1);
  const __m128d gain = _mm_add_pd(k, one);
  __m128d previous = _mm_set_pd(right.previousInput, left.previousInput);
  __m128d* out = points + DRIVE_HISTORY_LENGTH;
  for (int n = 0; n < count; ++n) {
    const __m128d x = _mm_set_pd(r[n], l[n]);
    const __m128d step = _mm_sub_pd(x, previous);
#pragma GCC unroll 4
    for (int s = 1; s <= DRIVE_OVERSAMPLE_FACTOR; ++s) {
      const double fraction = static_cast<double>(s) / DRIVE_OVERSAMPLE_FACTOR;
      const __m128d m = _mm_add_pd(_mm_mul_pd(step, _mm_set1_pd(fraction)), previous);
      const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), m);
      const __m128d shaped = _mm_cvtps_pd(
          _mm_cvtpd_ps(_mm_div_pd(_mm_mul_pd(m, gain), _mm_add_pd(_mm_mul_pd(magnitude, k), one))));
      const __m128d d = _mm_sub_pd(shaped, shaped);
      notFinite = _mm_or_pd(notFinite, _mm_cmpunord_pd(d, d));
      *out++ = shaped;
    }
    previous = x;
  }
  left.previousInput = l[count - 1];
  right.previousInput = r[count - 1];

  const __m128d scale = _mm_set1_pd(trim);
  const __m128d* newest = points + DRIVE_HISTORY_LENGTH + DRIVE_OVERSAMPLE_FACTOR - 1;
  auto put = [&](int n, __m128d y) {
    const __m128d v = _mm_mul_pd(y, scale);
    l[n] = _mm_cvtsd_f64(v);
    r[n] = _mm_cvtsd_f64(_mm_unpackhi_pd(v, v));
  };
  int n = 0;
  if (_mm_movemask_pd(notFinite) == 0) {
    for (; n + 4 <= count; n += 4) {
      __m128d sums[4];
      firSums<4>(newest + n * DRIVE_OVERSAMPLE_FACTOR, sums);
      for (int f = 0; f < 4; ++f) put(n + f, sums[f]);
    }
    for (; n < count; ++n) {
      __m128d sum;
      firSums<1>(newest + n * DRIVE_OVERSAMPLE_FACTOR, &sum);
      put(n, sum);
    }
  } else {
    for (; n < count; ++n) put(n, checkedFirSum(newest + n * DRIVE_OVERSAMPLE_FACTOR));
  }

  // The newest DRIVE_HISTORY_LENGTH points become the history, oldest at the write position.
  const __m128d* kept = points + DRIVE_OVERSAMPLE_FACTOR * count;
  for (DriveNode* node : {&left, &right}) {
    const int w = (node->writeIndex + DRIVE_OVERSAMPLE_FACTOR * count) & (DRIVE_HISTORY_LENGTH - 1);
    for (int j = 0; j < DRIVE_HISTORY_LENGTH; ++j) {
      const __m128d p = kept[j];
      const auto f = static_cast<float>(node == &left ? _mm_cvtsd_f64(p) : _mm_cvtsd_f64(_mm_unpackhi_pd(p, p)));
      const int slot = (w + j) & (DRIVE_HISTORY_LENGTH - 1);
      node->history[slot] = f;
      node->mirror[slot] = f;
      node->mirror[slot + DRIVE_HISTORY_LENGTH] = f;
    }
    node->writeIndex = w;
  }
}

}  // namespace

void drivePairBlock(DriveNode& left, DriveNode& right, double* l, double* r, int count, double trim) {
  for (int first = 0; first < count; first += DRIVE_CHUNK_FRAMES) {
    const int frames = count - first < DRIVE_CHUNK_FRAMES ? count - first : DRIVE_CHUNK_FRAMES;
    driveChunk(left, right, l + first, r + first, frames, trim);
  }
}
#else
void drivePairBlock(DriveNode& left, DriveNode& right, double* l, double* r, int count, double trim) {
  for (int i = 0; i < count; ++i) {
    const StereoPair driven = drivePairTick(left, right, l[i], r[i]);
    l[i] = driven.left * trim;
    r[i] = driven.right * trim;
  }
}
#endif
