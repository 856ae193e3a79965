// The delay line's LFO four frames at a time: the phases step as in the baseline, one after the
// other, then four sines and cosines at once.
#include "cross_feed_line_avx2.h"

#include "cross_feed_line_stages.h"

#include "simd_paths.h"

#if TARNU_KERNEL_AVX2
#include <immintrin.h>

#include "math/sin_cos.h"
#include "math/sin_cos_four.h"

void crossFeedLineModulationAvx2(CrossFeedLine& line, int frames, double* mod) {
  alignas(32) double theta[128];
  crossFeedLinePhases(line, frames, theta);

  const __m256d depth = _mm256_set1_pd(line.modDepth);
  int i = 0;
  for (; i + 4 <= frames; i += 4) {
    alignas(32) double sine[4];
    alignas(32) double cosine[4];
    kmath::sinCosFour(theta + i, sine, cosine);
    const __m256d s = _mm256_mul_pd(_mm256_load_pd(sine), depth);
    const __m256d c = _mm256_mul_pd(_mm256_load_pd(cosine), depth);
    // (sin, cos) per frame: frames i, i + 1 from the low halves, i + 2, i + 3 from the high.
    const __m256d low = _mm256_unpacklo_pd(s, c);
    const __m256d high = _mm256_unpackhi_pd(s, c);
    _mm256_storeu_pd(mod + 2 * i, _mm256_permute2f128_pd(low, high, 0x20));
    _mm256_storeu_pd(mod + 2 * i + 4, _mm256_permute2f128_pd(low, high, 0x31));
  }
  for (; i < frames; ++i) {
    double sine;
    double cosine;
    kmath::sinCosInline(theta[i], sine, cosine);
    mod[2 * i] = sine * line.modDepth;
    mod[2 * i + 1] = cosine * line.modDepth;
  }
}

// readLine on both rings for two frames at once, lanes (left, right) of frame i, then of i + 1:
// the clamps, position, whole part and fraction as the baseline computes them per lane; the
// samples are loaded one by one into the lanes.
void crossFeedLineReadsAvx2(CrossFeedLine& line, int frames, const double* mod, double* wet) {
  const int length = static_cast<int>(line.bufferL.length);
  const float* ringL = line.bufferL.samples.get();
  const float* ringR = line.bufferR.samples.get();
  auto after = [length](int at) { return at + 1 < length ? at + 1 : 0; };
  const double n = cross_feed_detail::ringLength(line.bufferL);
  const __m256d lengths = _mm256_set1_pd(n);
  const __m256d high = _mm256_sub_pd(lengths, _mm256_set1_pd(2));
  const __m256d one = _mm256_set1_pd(1);
  const __m256d delays = _mm256_set_pd(line.delayR, line.delayL, line.delayR, line.delayL);
  int write = line.writeIndex;
  int i = 0;
  for (; i + 2 <= frames; i += 2) {
    const int next = write + 1 == length ? 0 : write + 1;
    const __m256d writes = _mm256_set_pd(next, next, write, write);
    const __m256d delay = _mm256_add_pd(_mm256_loadu_pd(mod + 2 * i), delays);
    // dc := 1 below 1, else min(delay, n - 2); pos := write - dc, plus n below 0; not below n
    // (or NaN): 0.
    const __m256d limited = _mm256_blendv_pd(delay, high, _mm256_cmp_pd(high, delay, _CMP_LT_OQ));
    const __m256d dc = _mm256_blendv_pd(limited, one, _mm256_cmp_pd(delay, one, _CMP_LT_OQ));
    __m256d pos = _mm256_sub_pd(writes, dc);
    pos = _mm256_blendv_pd(pos, _mm256_add_pd(pos, lengths),
                           _mm256_cmp_pd(pos, _mm256_setzero_pd(), _CMP_LT_OQ));
    pos = _mm256_and_pd(_mm256_cmp_pd(pos, lengths, _CMP_LT_OQ), pos);
    // pos is in [+0, n) and n < 2^31, so truncation to 32 bits is its floor.
    const __m128i whole = _mm256_cvttpd_epi32(pos);
    const __m256d fraction = _mm256_sub_pd(pos, _mm256_cvtepi32_pd(whole));
    const int a0 = _mm_cvtsi128_si32(whole);
    const int a1 = _mm_extract_epi32(whole, 1);
    const int a2 = _mm_extract_epi32(whole, 2);
    const int a3 = _mm_extract_epi32(whole, 3);
    const __m256d first = _mm256_cvtps_pd(_mm_setr_ps(ringL[a0], ringR[a1], ringL[a2], ringR[a3]));
    const __m256d second = _mm256_cvtps_pd(
        _mm_setr_ps(ringL[after(a0)], ringR[after(a1)], ringL[after(a2)], ringR[after(a3)]));
    const __m256d read =
        _mm256_add_pd(_mm256_mul_pd(fraction, _mm256_sub_pd(second, first)), first);
    _mm256_storeu_pd(wet + 2 * i, _mm256_cvtps_pd(_mm256_cvtpd_ps(read)));
    write = next + 1 == length ? 0 : next + 1;
  }
  for (; i < frames; ++i) {
    const auto w = static_cast<double>(write);
    wet[2 * i] = readLine(line.bufferL, w, mod[2 * i] + line.delayL);
    wet[2 * i + 1] = readLine(line.bufferR, w, mod[2 * i + 1] + line.delayR);
    write = write + 1 == length ? 0 : write + 1;
  }
}
#endif
