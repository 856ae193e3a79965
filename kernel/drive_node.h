// Soft saturator run four times oversampled (linear interpolation up, 31-tap FIR down).
#pragma once

#include "hot_inline.h"
#include "math/kmath.h"
#include "simd_paths.h"
#include "stereo_pair.h"
#include "waveshaper.h"

#include <initializer_list>

#if TARNU_KERNEL_SSE2
#include <emmintrin.h>
#endif

constexpr int DRIVE_OVERSAMPLE_FACTOR = 4;
constexpr int DRIVE_HISTORY_LENGTH = 32;  // a power of two: the read wraps by masking
// The drive node decimates with the waveshaper's table.
constexpr const float* DRIVE_FIR = WAVESHAPER_FIR;

// The 32-sample history lives inside the record, so building one takes no memory of its own.
struct DriveNode {
  double amount;
  float history[DRIVE_HISTORY_LENGTH];
  // The history written twice over, so the newest 31 samples always lie in one run and the
  // decimation sum reads them without wrapping: mirror[j] is history[j % 32].
  float mirror[2 * DRIVE_HISTORY_LENGTH];
  int writeIndex;
  bool primed;
  double previousInput;
  double sampleRate;
};

// Amount 0.4, empty history, not primed.
DriveNode initDriveNode(double sampleRate);
void setDriveAmount(DriveNode& node, double amount);
void resetDriveNode(DriveNode& node);

namespace drive_detail {

// The newest sample in the mirror; the older ones lie below it.
TARNU_HOT_INLINE const float* newest(const DriveNode& node) {
  const float* h = node.mirror + (node.writeIndex - 1 + DRIVE_HISTORY_LENGTH);
#if defined(__GNUC__)
  // Opaque to the optimiser, so the 31 reads stay one base register with fixed offsets
  // instead of 31 offsets hoisted out of the frame loop and spilled.
  __asm__("" : "+r"(h));
#endif
  return h;
}

// The decimation sum over every tap in order, newest sample first: the rare path for a
// non-finite sample. Kept out of line so the fast sum's reads are not held for it.
double firInOrder(const DriveNode& node);

}  // namespace drive_detail

// Primes the node on its first sample and writes the four shaped, oversampled points.
TARNU_HOT_INLINE void driveNodeWrite(DriveNode& node, double x) {
  // The first sample interpolates from itself rather than ramping up from silence.
  if (!node.primed) {
    node.previousInput = x;
    node.primed = true;
  }
  const double k = kmath::clamp(node.amount, 0, 1) * 100;
#pragma GCC unroll 4
  for (int l = 1; l <= DRIVE_OVERSAMPLE_FACTOR; ++l) {
    const double fraction = static_cast<double>(l) / DRIVE_OVERSAMPLE_FACTOR;
    const double m = (x - node.previousInput) * fraction + node.previousInput;
    const auto shaped = static_cast<float>((m * (k + 1)) / (kmath::fabs(m) * k + 1));
    node.history[node.writeIndex] = shaped;
    node.mirror[node.writeIndex] = shaped;
    node.mirror[node.writeIndex + DRIVE_HISTORY_LENGTH] = shaped;
    node.writeIndex = node.writeIndex + 1;
    if (node.writeIndex == DRIVE_HISTORY_LENGTH) node.writeIndex = 0;
  }
  node.previousInput = x;
}

// The decimated output after a write. The sum starts at +0 and never becomes -0, so adding a
// zero tap's product changes it only when that product is NaN (an infinite or NaN sample).
// The sum leaves those taps out unless one of their samples is not finite; then it runs over
// every tap in order.
TARNU_HOT_INLINE double driveNodeSum(const DriveNode& node) {
  const float* h = drive_detail::newest(node);
  double zeroTaps = 0;
  double y = 0;
#pragma GCC unroll 32
  for (int i = 0; i < WAVESHAPER_FIR_TAPS; ++i) {
    const double product = static_cast<double>(h[-i]) * static_cast<double>(DRIVE_FIR[i]);
    if (DRIVE_FIR[i] == 0.0f) {
      zeroTaps = zeroTaps + product;
    } else {
      y = y + product;
    }
  }
  return zeroTaps == 0 ? y : drive_detail::firInOrder(node);
}

TARNU_HOT_INLINE double driveNodeTick(DriveNode& node, double x) {
  driveNodeWrite(node, x);
  return driveNodeSum(node);
}

// Both channels' ticks at once: the same operations as two driveNodeTick calls, with the two
// sums run side by side in SSE2 lanes (IEEE double per lane, so the bits are the same).
#if TARNU_KERNEL_SSE2
namespace drive_detail {

TARNU_HOT_INLINE void storeShaped(DriveNode& node, float shaped) {
  node.history[node.writeIndex] = shaped;
  node.mirror[node.writeIndex] = shaped;
  node.mirror[node.writeIndex + DRIVE_HISTORY_LENGTH] = shaped;
  node.writeIndex = node.writeIndex + 1;
  if (node.writeIndex == DRIVE_HISTORY_LENGTH) node.writeIndex = 0;
}

// Both nodes' shaper steepness, 100 times the amount, as (left, right).
TARNU_HOT_INLINE __m128d steepnessPair(const DriveNode& left, const DriveNode& right) {
  return _mm_set_pd(kmath::clamp(right.amount, 0, 1) * 100, kmath::clamp(left.amount, 0, 1) * 100);
}

// Oversampled point s (1 to 4) of both channels, from their previous inputs along `step` (the
// current inputs less the previous), shaped as driveNodeWrite shapes it and rounded to float32.
TARNU_HOT_INLINE __m128 shapedPointPair(__m128d previous, __m128d step, int s, __m128d k) {
  const double fraction = static_cast<double>(s) / DRIVE_OVERSAMPLE_FACTOR;
  const __m128d one = _mm_set1_pd(1);
  const __m128d m = _mm_add_pd(_mm_mul_pd(step, _mm_set1_pd(fraction)), previous);
  const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), m);
  return _mm_cvtpd_ps(
      _mm_div_pd(_mm_mul_pd(m, _mm_add_pd(k, one)), _mm_add_pd(_mm_mul_pd(magnitude, k), one)));
}

// driveNodeWrite on both nodes, the shaping two-wide.
TARNU_HOT_INLINE void writePair(DriveNode& left, DriveNode& right, double xL, double xR) {
  for (DriveNode* node : {&left, &right}) {
    if (!node->primed) {
      node->previousInput = node == &left ? xL : xR;
      node->primed = true;
    }
  }
  const __m128d previous = _mm_set_pd(right.previousInput, left.previousInput);
  const __m128d step = _mm_sub_pd(_mm_set_pd(xR, xL), previous);
  const __m128d k = steepnessPair(left, right);
#pragma GCC unroll 4
  for (int s = 1; s <= DRIVE_OVERSAMPLE_FACTOR; ++s) {
    const __m128 shaped = shapedPointPair(previous, step, s, k);
    storeShaped(left, _mm_cvtss_f32(shaped));
    storeShaped(right, _mm_cvtss_f32(_mm_shuffle_ps(shaped, shaped, 1)));
  }
  left.previousInput = xL;
  right.previousInput = xR;
}

}  // namespace drive_detail
#endif

TARNU_HOT_INLINE StereoPair drivePairTick(DriveNode& left, DriveNode& right, double xL, double xR) {
#if TARNU_KERNEL_SSE2
  drive_detail::writePair(left, right, xL, xR);
  const float* hL = drive_detail::newest(left);
  const float* hR = drive_detail::newest(right);
  __m128d zeroTaps = _mm_setzero_pd();
  __m128d y = _mm_setzero_pd();
#pragma GCC unroll 32
  for (int i = 0; i < WAVESHAPER_FIR_TAPS; ++i) {
    const __m128 samples = _mm_unpacklo_ps(_mm_load_ss(hL - i), _mm_load_ss(hR - i));
    const __m128d product =
        _mm_mul_pd(_mm_cvtps_pd(samples), _mm_set1_pd(static_cast<double>(DRIVE_FIR[i])));
    if (DRIVE_FIR[i] == 0.0f) {
      zeroTaps = _mm_add_pd(zeroTaps, product);
    } else {
      y = _mm_add_pd(y, product);
    }
  }
  if (_mm_movemask_pd(_mm_cmpeq_pd(zeroTaps, _mm_setzero_pd())) == 3) {
    return StereoPair{_mm_cvtsd_f64(y), _mm_cvtsd_f64(_mm_unpackhi_pd(y, y))};
  }
  return StereoPair{drive_detail::firInOrder(left), drive_detail::firInOrder(right)};
#else
  driveNodeWrite(left, xL);
  driveNodeWrite(right, xR);
  return StereoPair{driveNodeSum(left), driveNodeSum(right)};
#endif
}

// drivePairTick over a block, each driven sample then scaled by `trim`: the same bits, with the
// oversampled points of a whole stretch shaped first and the decimation sums of several frames
// run side by side, so no sum waits on the one before it.
void drivePairBlock(DriveNode& left, DriveNode& right, double* l, double* r, int count,
                    double trim);

// drivePairBlock in AVX2 lanes over up to 128 stereo frames in place (frames[2 i] the left sample
// of frame i, frames[2 i + 1] the right): two oversampled points of both channels per register,
// and eight frames' sums side by side. For machines with AVX2.
void driveFramesAvx2(DriveNode& left, DriveNode& right, double* frames, int count, double trim);
