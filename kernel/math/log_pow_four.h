// The natural logarithm and pow(10, y) of four values at once in AVX2 lanes: each lane takes
// the steps of logInline and pow10 for its value (fdlibm 5.3's e_log, and pow's exponential
// half), in the same order, without FMA, so the bits are the same. Branches where lanes may
// differ become selects; the rare ones (for log: zero, negative, subnormal, infinite or NaN
// values and values within 2^-20 of a power of 2; for pow10: the exponents pow itself takes, and
// results that overflow, underflow or come out subnormal) send the four through the scalar
// code one by one.
//
// For translation units compiled with AVX2 only. Everything here has internal linkage, so no
// AVX2 code can stand in for the baseline's at link time.
#pragma once

#if !defined(__AVX2__)
#error "log_pow_four.h needs AVX2"
#endif

#include <immintrin.h>

#include "lanes_four.h"
#include "log_inline.h"
#include "pow_exp2.h"

namespace kmath {
namespace {

// out[k] := the bits logInline gives for x[k]; true when the lanes could take them, false (and
// nothing written) when a lane needs logInline's rare paths.
inline bool logFour(__m256d x, __m256d* out) {
  using namespace lanes4;
  using namespace detail::logk;
  __m128i hx = highWords(x);
  const __m128i lx = lowWords(x);
  // Below 2^-1022 (zero, negative, subnormal) or infinite or NaN: logInline's special paths.
  if (any(_mm_cmplt_epi32(hx, words(0x00100000))) || any(_mm_cmpgt_epi32(hx, words(0x7fefffff))))
    return false;
  __m128i k = _mm_sub_epi32(_mm_srai_epi32(hx, 20), words(1023));
  hx = _mm_and_si128(hx, words(0x000fffff));
  const __m128i i = _mm_and_si128(_mm_add_epi32(hx, words(0x95f64)), words(0x100000));
  const __m256d normal = fromWords(_mm_or_si128(hx, _mm_xor_si128(i, words(0x3ff00000))), lx);
  k = _mm_add_epi32(k, _mm_srai_epi32(i, 20));
  // |f| < 2^-20 takes its own short forms.
  if (any(_mm_cmplt_epi32(_mm_and_si128(words(0x000fffff), _mm_add_epi32(hx, words(2))), words(3))))
    return false;
  const __m256d f = sub(normal, splat(1.0));
  const __m256d s = div(f, add(splat(2.0), f));
  const __m256d dk = _mm256_cvtepi32_pd(k);
  const __m256d z = mul(s, s);
  const __m128i ii0 = _mm_sub_epi32(hx, words(0x6147a));
  const __m256d w = mul(z, z);
  const __m128i j = _mm_sub_epi32(words(0x6b851), hx);
  const __m256d t1 = mul(w, add(splat(Lg2), mul(w, add(splat(Lg4), mul(w, splat(Lg6))))));
  const __m256d t2 =
      mul(z, add(splat(Lg1), mul(w, add(splat(Lg3), mul(w, add(splat(Lg5), mul(w, splat(Lg7))))))));
  const __m128i ii = _mm_or_si128(ii0, j);
  const __m256d R = add(t2, t1);
  const __m256d kZero = wide(_mm_cmpeq_epi32(k, _mm_setzero_si128()));
  // ii > 0: with hfsq = 0.5 f f.
  const __m256d hfsq = mul(mul(splat(0.5), f), f);
  const __m256d sHfsqR = mul(s, add(hfsq, R));
  const __m256d largeK0 = sub(f, sub(hfsq, sHfsqR));
  const __m256d large =
      sub(mul(dk, splat(ln2_hi)), sub(sub(hfsq, add(sHfsqR, mul(dk, splat(ln2_lo)))), f));
  // ii <= 0.
  const __m256d sFR = mul(s, sub(f, R));
  const __m256d smallK0 = sub(f, sFR);
  const __m256d small = sub(mul(dk, splat(ln2_hi)), sub(sub(sFR, mul(dk, splat(ln2_lo))), f));
  const __m256d iiPositive = wide(_mm_cmpgt_epi32(ii, _mm_setzero_si128()));
  *out = select(iiPositive, select(kZero, largeK0, large), select(kZero, smallK0, small));
  return true;
}

// out[k] := the bits pow10 gives for y[k]; true when the lanes could take them.
inline bool pow10Four(__m256d y, __m256d* out) {
  using namespace lanes4;
  using namespace detail::exp2k;
  // The exponents pow takes itself: |y| > 2^31, and y = +-0, +-1, 2 or 0.5.
  const __m128i hy = highWords(y);
  const __m128i iy = _mm_and_si128(hy, words(0x7fffffff));
  const __m128i lowZero = _mm_cmpeq_epi32(lowWords(y), _mm_setzero_si128());
  const __m128i special =
      _mm_and_si128(lowZero, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(iy, _mm_setzero_si128()),
                                                       _mm_cmpeq_epi32(iy, words(0x3ff00000))),
                                          _mm_or_si128(_mm_cmpeq_epi32(hy, words(0x40000000)),
                                                       _mm_cmpeq_epi32(hy, words(0x3fe00000)))));
  if (any(_mm_cmpgt_epi32(iy, words(0x41e00000))) || any(special)) return false;

  const __m256d t1 = splat(detail::fromBits(detail::kLog2TenT1Bits));
  const __m256d t2 = splat(detail::fromBits(detail::kLog2TenT2Bits));
  const __m256d y1 = clearLow(y);
  const __m256d pl = add(mul(sub(y, y1), t1), mul(y, t2));
  __m256d ph = mul(y1, t1);
  const __m256d z0 = add(pl, ph);
  const __m128i j = highWords(z0);
  // z >= 1024 or z <= -1075 (overflow and underflow, handled by their exact checks): rare.
  const __m128i i = _mm_and_si128(j, words(0x7fffffff));
  if (any(_mm_cmpgt_epi32(j, words(0x408fffff))) || any(_mm_cmpgt_epi32(i, words(0x4090cbff))))
    return false;

  // |z| > 0.5: n = [z + 0.5] taken off p_h.
  const __m128i big = _mm_cmpgt_epi32(i, words(0x3fe00000));
  const __m128i k = _mm_sub_epi32(_mm_srli_epi32(i, 20), words(0x3ff));
  const __m128i n0 =
      _mm_add_epi32(j, _mm_srlv_epi32(words(0x00100000), _mm_add_epi32(k, words(1))));
  const __m128i k2 =
      _mm_sub_epi32(_mm_srli_epi32(_mm_and_si128(n0, words(0x7fffffff)), 20), words(0x3ff));
  const __m256d t =
      fromWords(_mm_andnot_si128(_mm_srlv_epi32(words(0x000fffff), k2), n0), _mm_setzero_si128());
  __m128i n = _mm_srlv_epi32(_mm_or_si128(_mm_and_si128(n0, words(0x000fffff)), words(0x00100000)),
                             _mm_sub_epi32(words(20), k2));
  n = _mm_blendv_epi8(n, _mm_sub_epi32(_mm_setzero_si128(), n),
                      _mm_cmplt_epi32(j, _mm_setzero_si128()));
  n = _mm_and_si128(n, big);
  ph = select(wide(big), sub(ph, t), ph);

  const __m256d tc = clearLow(add(pl, ph));
  const __m256d u = mul(tc, splat(lg2_h));
  const __m256d v = add(mul(sub(pl, sub(tc, ph)), splat(lg2)), mul(tc, splat(lg2_l)));
  __m256d z = add(u, v);
  const __m256d w = sub(v, sub(z, u));
  const __m256d tt = mul(z, z);
  const __m256d t1r = sub(
      z,
      mul(tt,
          add(splat(P1),
              mul(tt, add(splat(P2),
                          mul(tt, add(splat(P3), mul(tt, add(splat(P4), mul(tt, splat(P5)))))))))));
  const __m256d r = sub(div(mul(z, t1r), sub(t1r, splat(two))), add(w, mul(z, w)));
  z = sub(splat(one), sub(r, z));
  // 2^n into the exponent; a result whose exponent would not stay normal is rare.
  const __m128i high = _mm_add_epi32(highWords(z), _mm_slli_epi32(n, 20));
  if (any(_mm_cmplt_epi32(_mm_srai_epi32(high, 20), words(1)))) return false;
  *out = mul(splat(1.0), fromWords(high, lowWords(z)));
  return true;
}

// The four logarithms through the lanes, or one by one where a lane needs the rare paths.
inline void logEach(const double* x, double* out) {
  __m256d r;
  if (logFour(_mm256_loadu_pd(x), &r)) {
    _mm256_storeu_pd(out, r);
  } else {
    for (int k = 0; k < 4; ++k) out[k] = detail::logInline(x[k]);
  }
}

// The four powers of 10 through the lanes, or one by one.
inline void pow10Each(const double* y, double* out) {
  __m256d r;
  if (pow10Four(_mm256_loadu_pd(y), &r)) {
    _mm256_storeu_pd(out, r);
  } else {
    for (int k = 0; k < 4; ++k) out[k] = pow10(y[k]);
  }
}

}  // namespace
}  // namespace kmath
