// The compressor's level and gain stages four frames at a time: logarithms and powers of 10 in
// AVX2 lanes, each lane the scalar steps.
#include "dynamics_compressor_stages.h"

#include "simd_paths.h"

#if TARNU_KERNEL_AVX2
#include <immintrin.h>

#include "math/log_pow_four.h"

void compressorLevelsAvx2(int frames, const double* signal, double* levelDb) {
  const __m256d signBit = _mm256_set1_pd(-0.0);
  int i = 0;
  for (; i + 4 <= frames; i += 4) {
    // Frames i .. i + 3 as (left 0, right 0, left 1, right 1) and (left 2, right 2, left 3, right 3).
    const __m256d a = _mm256_andnot_pd(signBit, _mm256_loadu_pd(signal + 2 * i));
    const __m256d b = _mm256_andnot_pd(signBit, _mm256_loadu_pd(signal + 2 * i + 4));
    const __m256d lefts = _mm256_permute4x64_pd(_mm256_unpacklo_pd(a, b), 0xd8);
    const __m256d rights = _mm256_permute4x64_pd(_mm256_unpackhi_pd(a, b), 0xd8);
    // kmath::max(|left|, |right|): right where it is greater, else left.
    const __m256d level = _mm256_blendv_pd(lefts, rights, _mm256_cmp_pd(rights, lefts, _CMP_GT_OQ));
    // Levels not above 1e-12 read as -240 dB and need no logarithm: they take 3 meanwhile.
    const __m256d active = _mm256_cmp_pd(level, _mm256_set1_pd(1e-12), _CMP_GT_OQ);
    alignas(32) double x[4];
    alignas(32) double ln[4];
    _mm256_store_pd(x, _mm256_blendv_pd(_mm256_set1_pd(3.0), level, active));
    kmath::logEach(x, ln);
    const __m256d db = _mm256_mul_pd(_mm256_load_pd(ln), _mm256_set1_pd(DYNAMICS_DB_PER_NEPER));
    _mm256_storeu_pd(levelDb + i, _mm256_blendv_pd(_mm256_set1_pd(-240), db, active));
  }
  for (; i < frames; ++i) {
    levelDb[i] = dynamicsCompressorLevelDb(kmath::max(kmath::fabs(signal[2 * i]), kmath::fabs(signal[2 * i + 1])));
  }
}

void compressorGainsAvx2(int frames, const double* exponent, double* signal) {
  int i = 0;
  for (; i + 4 <= frames; i += 4) {
    alignas(32) double gain[4];
    kmath::pow10Each(exponent + i, gain);
    const __m256d g = _mm256_load_pd(gain);
    // (g0, g0, g1, g1) and (g2, g2, g3, g3) against the frames' channel pairs.
    const __m256d low = _mm256_permute4x64_pd(g, 0x50);
    const __m256d high = _mm256_permute4x64_pd(g, 0xfa);
    _mm256_storeu_pd(signal + 2 * i, _mm256_mul_pd(low, _mm256_loadu_pd(signal + 2 * i)));
    _mm256_storeu_pd(signal + 2 * i + 4, _mm256_mul_pd(high, _mm256_loadu_pd(signal + 2 * i + 4)));
  }
  for (; i < frames; ++i) {
    const double gain = kmath::pow10(exponent[i]);
    signal[2 * i] = gain * signal[2 * i];
    signal[2 * i + 1] = gain * signal[2 * i + 1];
  }
}
#endif
