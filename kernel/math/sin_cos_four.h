// sin and cos of four angles at once in AVX2 lanes: each lane takes the steps sinCosInline takes
// for its angle (fdlibm 5.3's moderate reduction and its kernels), in the same order, without FMA,
// so the bits are the same. fdlibm's branches become per-lane selects where lanes may differ; the
// rare ones (negative, tiny, huge or non-finite angles, angles next to a multiple of pi/2) send
// the four angles through sinCosInline one by one instead.
//
// For translation units compiled with AVX2 only. Everything here has internal linkage, so no
// AVX2 code can stand in for the baseline's at link time.
#pragma once

#if !defined(__AVX2__)
#error "sin_cos_four.h needs AVX2"
#endif

#include <immintrin.h>

#include "lanes_four.h"
#include "sin_cos.h"

namespace kmath {
namespace {

// sine[k], cosine[k] := the bits sinCosInline gives for x[k], k = 0 .. 3.
inline void sinCosFour(const double* x, double* sine, double* cosine) {
  using namespace detail::trig_constants;
  using lanes4::select;
  using lanes4::splat;
  const __m256d angle = _mm256_loadu_pd(x);
  const __m128i ix = lanes4::magnitudeHighWords(angle);

  // Lanes up to pi/4 take no reduction; lanes below 3pi/4 take n = 1, whose steps are those of
  // the medium reduction with q = 1; the rest the medium reduction.
  const __m128i unreduced32 = lanes4::below(ix, 0x3fe921fb + 1);
  const __m128i nearOne = lanes4::below(ix, 0x4002d97c);
  __m128i q = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(angle, splat(invpio2)), splat(half)));
  q = _mm_blendv_epi8(q, _mm_set1_epi32(1), nearOne);
  // fdlibm's fast medium case needs q < 32 and |x|'s high word apart from that of q pi/2.
  const __m128i index = _mm_sub_epi32(
      _mm_min_epi32(_mm_max_epi32(q, _mm_set1_epi32(1)), _mm_set1_epi32(32)), _mm_set1_epi32(1));
  const __m128i multiple = _mm_i32gather_epi32(detail::trig_constants::npio2_hw, index, 4);
  const __m128i awkward = _mm_andnot_si128(
      unreduced32,
      _mm_or_si128(_mm_cmpeq_epi32(ix, multiple), _mm_cmpgt_epi32(q, _mm_set1_epi32(31))));
  const bool rare =
      _mm256_movemask_pd(angle) != 0 ||                                           // negative
      _mm_movemask_epi8(lanes4::below(ix, 0x3e400000)) != 0 ||                    // tiny
      _mm_movemask_epi8(_mm_cmpgt_epi32(ix, _mm_set1_epi32(0x413921fb))) != 0 ||  // huge, inf, NaN
      _mm_movemask_epi8(awkward) != 0;

  const __m256d unreduced = lanes4::wide(unreduced32);
  const __m256d fn = _mm256_cvtepi32_pd(q);
  const __m256d r = _mm256_sub_pd(angle, _mm256_mul_pd(fn, splat(pio2_1)));
  const __m256d w = _mm256_mul_pd(fn, splat(pio2_1t));
  const __m256d reduced = _mm256_sub_pd(r, w);
  const __m256d xk = select(unreduced, angle, reduced);
  const __m256d yk =
      select(unreduced, _mm256_setzero_pd(), _mm256_sub_pd(_mm256_sub_pd(r, reduced), w));
  const __m128i n = _mm_andnot_si128(unreduced32, q);
  const __m128i ixk = lanes4::magnitudeHighWords(xk);
  if (rare || _mm_movemask_epi8(lanes4::below(ixk, 0x3e400000)) != 0) {
    for (int k = 0; k < 4; ++k) sinCosInline(x[k], sine[k], cosine[k]);
    return;
  }

  // kernelSin, iy 0 in the unreduced lanes and 1 in the others.
  using lanes4::add;
  using lanes4::mul;
  using lanes4::sub;
  const __m256d z = mul(xk, xk);
  const __m256d v = mul(z, xk);
  const __m256d rs = add(
      splat(S2),
      mul(z, add(splat(S3), mul(z, add(splat(S4), mul(z, add(splat(S5), mul(z, splat(S6)))))))));
  const __m256d sinPlain = add(xk, mul(v, add(splat(S1), mul(z, rs))));
  const __m256d sinTail =
      sub(xk, sub(sub(mul(z, sub(mul(splat(half), yk), mul(v, rs))), yk), mul(v, splat(S1))));
  const __m256d s = select(unreduced, sinPlain, sinTail);

  // kernelCos: below 0.3 one form, above it another with qx by the size of x.
  const __m256d rc =
      mul(z, add(splat(C1),
                 mul(z, add(splat(C2),
                            mul(z, add(splat(C3),
                                       mul(z, add(splat(C4),
                                                  mul(z, add(splat(C5), mul(z, splat(C6))))))))))));
  const __m256d common = sub(mul(z, rc), mul(xk, yk));
  const __m256d cosSmall = sub(splat(one), sub(mul(splat(0.5), z), common));
  const __m256d quarter = _mm256_castsi256_pd(
      _mm256_slli_epi64(_mm256_cvtepu32_epi64(_mm_sub_epi32(ixk, _mm_set1_epi32(0x00200000))), 32));
  const __m256d qx = select(lanes4::wide(_mm_cmpgt_epi32(ixk, _mm_set1_epi32(0x3fe90000))),
                            splat(0.28125), quarter);
  const __m256d hz = sub(mul(splat(0.5), z), qx);
  const __m256d a = sub(splat(one), qx);
  const __m256d cosLarge = sub(a, sub(hz, common));
  const __m256d c = select(lanes4::wide(lanes4::below(ixk, 0x3FD33333)), cosSmall, cosLarge);

  // The quadrant n & 3: (s, c), (c, -s), (-s, -c), (-c, s).
  const __m256d odd =
      lanes4::wide(_mm_cmpeq_epi32(_mm_and_si128(n, _mm_set1_epi32(1)), _mm_set1_epi32(1)));
  const __m256d sineNegative =
      lanes4::wide(_mm_cmpeq_epi32(_mm_and_si128(n, _mm_set1_epi32(2)), _mm_set1_epi32(2)));
  const __m256d cosineNegative = lanes4::wide(_mm_cmpeq_epi32(
      _mm_and_si128(_mm_add_epi32(n, _mm_set1_epi32(1)), _mm_set1_epi32(2)), _mm_set1_epi32(2)));
  _mm256_storeu_pd(sine, lanes4::negateWhere(sineNegative, select(odd, c, s)));
  _mm256_storeu_pd(cosine, lanes4::negateWhere(cosineNegative, select(odd, s, c)));
}

}  // namespace
}  // namespace kmath
