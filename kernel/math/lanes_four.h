// The lane operations the four-wide math kernels are written in: four doubles in an AVX2
// register, their high and low 32-bit words, lane masks and selects.
//
// For translation units compiled with AVX2 only. Everything here has internal linkage, so no
// AVX2 code can stand in for the baseline's at link time.
#pragma once

#if !defined(__AVX2__)
#error "lanes_four.h needs AVX2"
#endif

#include <immintrin.h>

namespace kmath {
namespace {
namespace lanes4 {

inline __m256d splat(double x) { return _mm256_set1_pd(x); }
inline __m256d add(__m256d a, __m256d b) { return _mm256_add_pd(a, b); }
inline __m256d sub(__m256d a, __m256d b) { return _mm256_sub_pd(a, b); }
inline __m256d mul(__m256d a, __m256d b) { return _mm256_mul_pd(a, b); }
inline __m256d div(__m256d a, __m256d b) { return _mm256_div_pd(a, b); }
// mask ? a : b, lane by lane.
inline __m256d select(__m256d mask, __m256d a, __m256d b) { return _mm256_blendv_pd(b, a, mask); }

// Each lane's high word, signed, in 32-bit element k; and the low words.
inline __m128i highWords(__m256d x) {
  return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(
      _mm256_castpd_si256(x), _mm256_setr_epi32(1, 3, 5, 7, 1, 3, 5, 7)));
}
inline __m128i lowWords(__m256d x) {
  return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(
      _mm256_castpd_si256(x), _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
}
// Doubles from high and low words.
inline __m256d fromWords(__m128i high, __m128i low) {
  const __m256i h = _mm256_slli_epi64(_mm256_cvtepu32_epi64(high), 32);
  return _mm256_castsi256_pd(_mm256_or_si256(h, _mm256_cvtepu32_epi64(low)));
}
// x with its low word cleared.
inline __m256d clearLow(__m256d x) {
  return _mm256_and_pd(
      x, _mm256_castsi256_pd(_mm256_set1_epi64x(static_cast<long long>(0xffffffff00000000ull))));
}
// A 32-bit lane mask widened to the 64-bit lanes of doubles.
inline __m256d wide(__m128i mask) { return _mm256_castsi256_pd(_mm256_cvtepi32_epi64(mask)); }
inline __m128i words(int x) { return _mm_set1_epi32(x); }
inline bool any(__m128i mask) { return _mm_movemask_epi8(mask) != 0; }
// |x|'s high words, lane k's in 32-bit element k.
inline __m128i magnitudeHighWords(__m256d x) {
  return _mm_and_si128(highWords(x), _mm_set1_epi32(0x7fffffff));
}
// mask ? -x : x, lane by lane.
inline __m256d negateWhere(__m256d mask, __m256d x) {
  return _mm256_xor_pd(x, _mm256_and_pd(mask, splat(-0.0)));
}
// Word by word: words < bound.
inline __m128i below(__m128i words, int bound) {
  return _mm_cmplt_epi32(words, _mm_set1_epi32(bound));
}

}  // namespace lanes4
}  // namespace
}  // namespace kmath
