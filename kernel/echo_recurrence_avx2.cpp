// The echo's recurrences under AVX2: the line's feedback filters, the ducking follower and the
// bloom combs' damping in one loop, the damping's eight chains in two registers, so that the
// three chains' latencies overlap. Each lane keeps the baseline's operations and order.
#include "echo_recurrence_avx2.h"

#include "simd_paths.h"

#if TARNU_KERNEL_AVX2
#include <immintrin.h>

void recurrencesWithDampingAvx2(BrisquelleState& state, const EchoSmoothed& s, int frames, const double* input,
                                const double* wet, const double* mono, double* level, ReverbPairChunk& bloom) {
  CrossFeedLineWriter writer(state.line);
  EnvelopeFollower follower = state.follower;
  const ReverbNode& l = state.bloomL;
  const ReverbNode& r = state.bloomR;
  // The left node's four combs in one register, the right's in the other, as the chunk's rows.
  __m256d low = _mm256_set_pd(l.comb4Store, l.comb3Store, l.comb2Store, l.comb1Store);
  __m256d high = _mm256_set_pd(r.comb4Store, r.comb3Store, r.comb2Store, r.comb1Store);
  const __m256d dampingLow = _mm256_set1_pd(l.damping);
  const __m256d dampingHigh = _mm256_set1_pd(r.damping);
  const __m256d keepLow = _mm256_sub_pd(_mm256_set1_pd(1), dampingLow);
  const __m256d keepHigh = _mm256_sub_pd(_mm256_set1_pd(1), dampingHigh);
  for (int i = 0; i < frames; ++i) {
    writer.step(input + 2 * i);
    level[i] = envelopeFollowerTick(follower, mono[i]);
    const __m256 reads = _mm256_loadu_ps(bloom.combOut[i]);
    const __m256d readLow = _mm256_cvtps_pd(_mm256_castps256_ps128(reads));
    const __m256d readHigh = _mm256_cvtps_pd(_mm256_extractf128_ps(reads, 1));
    const __m128 storeLow =
        _mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(low, dampingLow), _mm256_mul_pd(keepLow, readLow)));
    const __m128 storeHigh =
        _mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(high, dampingHigh), _mm256_mul_pd(keepHigh, readHigh)));
    _mm_store_ps(bloom.store[i], storeLow);
    _mm_store_ps(bloom.store[i] + 4, storeHigh);
    low = _mm256_cvtps_pd(storeLow);
    high = _mm256_cvtps_pd(storeHigh);
  }
  const int last = frames - 1;
  writer.finish(state.line, s.straight[last & s.mask], s.cross[last & s.mask], wet + 2 * last);
  state.follower.envelope = follower.envelope;
  alignas(32) double lanes[8];
  _mm256_store_pd(lanes, low);
  _mm256_store_pd(lanes + 4, high);
  ReverbNode& bl = state.bloomL;
  ReverbNode& br = state.bloomR;
  bl.comb1Store = lanes[0];
  bl.comb2Store = lanes[1];
  bl.comb3Store = lanes[2];
  bl.comb4Store = lanes[3];
  br.comb1Store = lanes[4];
  br.comb2Store = lanes[5];
  br.comb3Store = lanes[6];
  br.comb4Store = lanes[7];
}
#endif
