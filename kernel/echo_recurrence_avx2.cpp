// The echo's recurrences under AVX2: the line's feedback filters, the ducking follower and the
// reverbs' comb damping (the bloom's, and the reverb stage's when it is on) in one loop, each
// reverb's eight damping chains in two registers, so that the chains' latencies overlap. Each
// lane keeps the baseline's operations and order.
#include "echo_recurrence_avx2.h"

#include "simd_paths.h"

#if TARNU_KERNEL_AVX2
#include <immintrin.h>

namespace {

// A reverb pair's damping filters, the left node's four combs in one register and the right's in
// the other, as the chunk's rows hold them.
struct DampingLanes {
  explicit DampingLanes(const ReverbNode& l, const ReverbNode& r)
      : low(_mm256_set_pd(l.comb4Store, l.comb3Store, l.comb2Store, l.comb1Store)),
        high(_mm256_set_pd(r.comb4Store, r.comb3Store, r.comb2Store, r.comb1Store)),
        dampingLow(_mm256_set1_pd(l.damping)),
        dampingHigh(_mm256_set1_pd(r.damping)),
        keepLow(_mm256_sub_pd(_mm256_set1_pd(1), dampingLow)),
        keepHigh(_mm256_sub_pd(_mm256_set1_pd(1), dampingHigh)) {}

  // One frame: each store := float32(store * damping + (1 - damping) * comb read).
  void step(ReverbPairChunk& chunk, int frame) {
    const __m256 reads = _mm256_loadu_ps(chunk.combOut[frame]);
    const __m256d readLow = _mm256_cvtps_pd(_mm256_castps256_ps128(reads));
    const __m256d readHigh = _mm256_cvtps_pd(_mm256_extractf128_ps(reads, 1));
    const __m128 storeLow = _mm256_cvtpd_ps(
        _mm256_add_pd(_mm256_mul_pd(low, dampingLow), _mm256_mul_pd(keepLow, readLow)));
    const __m128 storeHigh = _mm256_cvtpd_ps(
        _mm256_add_pd(_mm256_mul_pd(high, dampingHigh), _mm256_mul_pd(keepHigh, readHigh)));
    _mm_store_ps(chunk.store[frame], storeLow);
    _mm_store_ps(chunk.store[frame] + 4, storeHigh);
    low = _mm256_cvtps_pd(storeLow);
    high = _mm256_cvtps_pd(storeHigh);
  }

  void finish(ReverbNode& l, ReverbNode& r) const {
    alignas(32) double lanes[8];
    _mm256_store_pd(lanes, low);
    _mm256_store_pd(lanes + 4, high);
    l.comb1Store = lanes[0];
    l.comb2Store = lanes[1];
    l.comb3Store = lanes[2];
    l.comb4Store = lanes[3];
    r.comb1Store = lanes[4];
    r.comb2Store = lanes[5];
    r.comb3Store = lanes[6];
    r.comb4Store = lanes[7];
  }

  __m256d low, high;
  const __m256d dampingLow, dampingHigh, keepLow, keepHigh;
};

template <bool WithVerb>
void recurrences(BrisquelleState& state, const EchoSmoothed& s, int frames, const double* input,
                 const double* wet, const double* mono, double* level, ReverbPairChunk& bloom,
                 ReverbPairChunk* verb) {
  CrossFeedLineWriter writer(state.line);
  EnvelopeFollower follower = state.follower;
  DampingLanes bloomDamping(state.bloomL, state.bloomR);
  DampingLanes verbDamping(state.verbL, state.verbR);
  for (int i = 0; i < frames; ++i) {
    writer.step(input + 2 * i);
    level[i] = envelopeFollowerTick(follower, mono[i]);
    bloomDamping.step(bloom, i);
    if (WithVerb) verbDamping.step(*verb, i);
  }
  const int last = frames - 1;
  writer.finish(state.line, s.straight[last & s.mask], s.cross[last & s.mask], wet + 2 * last);
  state.follower.envelope = follower.envelope;
  bloomDamping.finish(state.bloomL, state.bloomR);
  if (WithVerb) verbDamping.finish(state.verbL, state.verbR);
}

}  // namespace

void recurrencesWithDampingAvx2(BrisquelleState& state, const EchoSmoothed& s, int frames,
                                const double* input, const double* wet, const double* mono,
                                double* level, ReverbPairChunk& bloom, ReverbPairChunk* verb) {
  if (verb != nullptr) {
    recurrences<true>(state, s, frames, input, wet, mono, level, bloom, verb);
  } else {
    recurrences<false>(state, s, frames, input, wet, mono, level, bloom, nullptr);
  }
}
#endif
