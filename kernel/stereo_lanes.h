// One stereo frame as two double lanes (left, right), with the IEEE operations the echo's stages
// take: each lane computes exactly what the scalar code computes for its channel, in the same
// order, so the bits are the same. SSE2 registers where the build has them (and the kernel's
// SIMD paths are not switched off), two plain doubles otherwise.
#pragma once

#include "hot_inline.h"
#include "math/kmath.h"
#include "simd_paths.h"

#if TARNU_KERNEL_SSE2
#include <emmintrin.h>
#endif

namespace stereo {

#if TARNU_KERNEL_SSE2
struct Lanes {
  __m128d v;
};
using Mask = Lanes;  // all-ones or all-zero bits per lane

TARNU_HOT_INLINE Lanes make(double left, double right) { return {_mm_set_pd(right, left)}; }
TARNU_HOT_INLINE Lanes splat(double x) { return {_mm_set1_pd(x)}; }
TARNU_HOT_INLINE Lanes load(const double* p) { return {_mm_loadu_pd(p)}; }
TARNU_HOT_INLINE void store(double* p, Lanes a) { _mm_storeu_pd(p, a.v); }
TARNU_HOT_INLINE double left(Lanes a) { return _mm_cvtsd_f64(a.v); }
TARNU_HOT_INLINE double right(Lanes a) { return _mm_cvtsd_f64(_mm_unpackhi_pd(a.v, a.v)); }

TARNU_HOT_INLINE Lanes operator+(Lanes a, Lanes b) { return {_mm_add_pd(a.v, b.v)}; }
TARNU_HOT_INLINE Lanes operator-(Lanes a, Lanes b) { return {_mm_sub_pd(a.v, b.v)}; }
TARNU_HOT_INLINE Lanes operator*(Lanes a, Lanes b) { return {_mm_mul_pd(a.v, b.v)}; }
TARNU_HOT_INLINE Lanes operator/(Lanes a, Lanes b) { return {_mm_div_pd(a.v, b.v)}; }

// Each lane rounded to the nearest float32 and widened back.
TARNU_HOT_INLINE Lanes float32(Lanes a) { return {_mm_cvtps_pd(_mm_cvtpd_ps(a.v))}; }
TARNU_HOT_INLINE Lanes abs(Lanes a) { return {_mm_andnot_pd(_mm_set1_pd(-0.0), a.v)}; }
// (right, left).
TARNU_HOT_INLINE Lanes swap(Lanes a) { return {_mm_shuffle_pd(a.v, a.v, 1)}; }

TARNU_HOT_INLINE Mask less(Lanes a, Lanes b) { return {_mm_cmplt_pd(a.v, b.v)}; }
TARNU_HOT_INLINE Mask greater(Lanes a, Lanes b) { return {_mm_cmpgt_pd(a.v, b.v)}; }
// True lanes where x - x is not 0: x is infinite or NaN.
TARNU_HOT_INLINE Mask notFinite(Lanes x) {
  const __m128d d = _mm_sub_pd(x.v, x.v);
  return {_mm_cmpneq_pd(d, _mm_setzero_pd())};
}
// mask ? a : b, lane by lane.
TARNU_HOT_INLINE Lanes select(Mask mask, Lanes a, Lanes b) {
  return {_mm_or_pd(_mm_and_pd(mask.v, a.v), _mm_andnot_pd(mask.v, b.v))};
}

// Float32 samples widened: two adjacent ones, or one from each of two places.
TARNU_HOT_INLINE Lanes loadFloats(const float* p) {
  // Through the 64-bit load that takes any alignment.
  return {_mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))))};
}
TARNU_HOT_INLINE Lanes loadFloats(const float* l, const float* r) {
  return {_mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(l), _mm_load_ss(r)))};
}
// Both lanes rounded to float32 and stored: adjacent, or each to its own place.
TARNU_HOT_INLINE void storeFloats(float* p, Lanes a) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(_mm_cvtpd_ps(a.v)));
}
TARNU_HOT_INLINE void storeFloats(float* l, float* r, Lanes a) {
  const __m128 f = _mm_cvtpd_ps(a.v);
  _mm_store_ss(l, f);
  _mm_store_ss(r, _mm_shuffle_ps(f, f, 1));
}
#else
struct Lanes {
  double l;
  double r;
};
struct Mask {
  bool l;
  bool r;
};

TARNU_HOT_INLINE Lanes make(double left, double right) { return {left, right}; }
TARNU_HOT_INLINE Lanes splat(double x) { return {x, x}; }
TARNU_HOT_INLINE Lanes load(const double* p) { return {p[0], p[1]}; }
TARNU_HOT_INLINE void store(double* p, Lanes a) {
  p[0] = a.l;
  p[1] = a.r;
}
TARNU_HOT_INLINE double left(Lanes a) { return a.l; }
TARNU_HOT_INLINE double right(Lanes a) { return a.r; }

TARNU_HOT_INLINE Lanes operator+(Lanes a, Lanes b) { return {a.l + b.l, a.r + b.r}; }
TARNU_HOT_INLINE Lanes operator-(Lanes a, Lanes b) { return {a.l - b.l, a.r - b.r}; }
TARNU_HOT_INLINE Lanes operator*(Lanes a, Lanes b) { return {a.l * b.l, a.r * b.r}; }
TARNU_HOT_INLINE Lanes operator/(Lanes a, Lanes b) { return {a.l / b.l, a.r / b.r}; }

TARNU_HOT_INLINE Lanes float32(Lanes a) { return {kmath::float32(a.l), kmath::float32(a.r)}; }
TARNU_HOT_INLINE Lanes abs(Lanes a) { return {kmath::fabs(a.l), kmath::fabs(a.r)}; }
TARNU_HOT_INLINE Lanes swap(Lanes a) { return {a.r, a.l}; }

TARNU_HOT_INLINE Mask less(Lanes a, Lanes b) { return {a.l < b.l, a.r < b.r}; }
TARNU_HOT_INLINE Mask greater(Lanes a, Lanes b) { return {a.l > b.l, a.r > b.r}; }
TARNU_HOT_INLINE Mask notFinite(Lanes x) { return {x.l - x.l != 0, x.r - x.r != 0}; }
TARNU_HOT_INLINE Lanes select(Mask mask, Lanes a, Lanes b) {
  return {mask.l ? a.l : b.l, mask.r ? a.r : b.r};
}

TARNU_HOT_INLINE Lanes loadFloats(const float* p) { return {p[0], p[1]}; }
TARNU_HOT_INLINE Lanes loadFloats(const float* l, const float* r) { return {*l, *r}; }
TARNU_HOT_INLINE void storeFloats(float* p, Lanes a) {
  p[0] = static_cast<float>(a.l);
  p[1] = static_cast<float>(a.r);
}
TARNU_HOT_INLINE void storeFloats(float* l, float* r, Lanes a) {
  *l = static_cast<float>(a.l);
  *r = static_cast<float>(a.r);
}
#endif

}  // namespace stereo
