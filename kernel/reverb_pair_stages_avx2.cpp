// The reverb pair's output and comb-write stages in AVX2 lanes: within a stretch where no ring
// wraps, each ring's reads and writes for four frames are one load or store, and each node's
// sums, allpasses and mix run four frames to a register. Every lane keeps the baseline's
// operations and order, so the bits are the same.
#include "reverb_pair_stages.h"

#include "reverb_rings.h"
#include "simd_paths.h"

#if TARNU_KERNEL_AVX2
#include <immintrin.h>

namespace {

// A node's four combs.
void combsOf(ReverbNode& n, Ring* rings) {
  rings[0] = ringOf(n.comb1, n.comb1Index);
  rings[1] = ringOf(n.comb2, n.comb2Index);
  rings[2] = ringOf(n.comb3, n.comb3Index);
  rings[3] = ringOf(n.comb4, n.comb4Index);
}

// Four stereo frames from x as (left of each frame) and (right of each frame), and back.
void split(const double* x, __m256d& left, __m256d& right) {
  const __m256d a = _mm256_loadu_pd(x);
  const __m256d b = _mm256_loadu_pd(x + 4);
  left = _mm256_permute4x64_pd(_mm256_unpacklo_pd(a, b), 0xd8);
  right = _mm256_permute4x64_pd(_mm256_unpackhi_pd(a, b), 0xd8);
}

void join(double* y, __m256d left, __m256d right) {
  const __m256d low = _mm256_unpacklo_pd(left, right);
  const __m256d high = _mm256_unpackhi_pd(left, right);
  _mm256_storeu_pd(y, _mm256_permute2f128_pd(low, high, 0x20));
  _mm256_storeu_pd(y + 4, _mm256_permute2f128_pd(low, high, 0x31));
}

__m256d widen(const float* p) { return _mm256_cvtps_pd(_mm_loadu_ps(p)); }

// One allpass over four frames of one node: y = ring value, ring := float32(0.5 y + input),
// output y - input.
__m256d allpassFour(float* ring, __m256d input) {
  const __m256d y = widen(ring);
  _mm_storeu_ps(ring, _mm256_cvtpd_ps(_mm256_add_pd(
                          _mm256_mul_pd(_mm256_set1_pd(REVERB_ALLPASS_FEEDBACK), y), input)));
  return _mm256_sub_pd(y, input);
}

}  // namespace

void reverbPairReadCombsAvx2(ReverbNode& l, ReverbNode& r, ReverbPairChunk& chunk) {
  // Per node its four combs.
  Ring rings[8];
  combsOf(l, rings);
  combsOf(r, rings + 4);
  const __m256d gain = _mm256_set1_pd(REVERB_COMB_OUTPUT_GAIN);
  const int frames = chunk.frames;
  for (int done = 0; done < frames;) {
    float* p[8];
    const int run = stretch(rings, done, frames, p);
    int j = 0;
    for (; j + 4 <= run; j += 4) {
      const int f = done + j;
      __m256d sums[2];
      for (int node = 0; node < 2; ++node) {
        float* const* at = p + 4 * node;
        __m128 o0 = _mm_loadu_ps(at[0] + j);
        __m128 o1 = _mm_loadu_ps(at[1] + j);
        __m128 o2 = _mm_loadu_ps(at[2] + j);
        __m128 o3 = _mm_loadu_ps(at[3] + j);
        sums[node] = _mm256_mul_pd(
            _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(_mm256_cvtps_pd(o0), _mm256_cvtps_pd(o1)),
                                        _mm256_cvtps_pd(o2)),
                          _mm256_cvtps_pd(o3)),
            gain);
        // Comb by comb into frame by frame: the chunk's rows.
        _MM_TRANSPOSE4_PS(o0, o1, o2, o3);
        _mm_storeu_ps(chunk.combOut[f] + REVERB_PAIR_COMBS * node, o0);
        _mm_storeu_ps(chunk.combOut[f + 1] + REVERB_PAIR_COMBS * node, o1);
        _mm_storeu_ps(chunk.combOut[f + 2] + REVERB_PAIR_COMBS * node, o2);
        _mm_storeu_ps(chunk.combOut[f + 3] + REVERB_PAIR_COMBS * node, o3);
      }
      join(chunk.sums + 2 * f, sums[0], sums[1]);
    }
    for (; j < run; ++j) {
      const int f = done + j;
      for (int node = 0; node < 2; ++node) {
        double o[REVERB_PAIR_COMBS];
        for (int k = 0; k < REVERB_PAIR_COMBS; ++k) {
          const float read = p[4 * node + k][j];
          chunk.combOut[f][REVERB_PAIR_COMBS * node + k] = read;
          o[k] = read;
        }
        chunk.sums[2 * f + node] = (((o[0] + o[1]) + o[2]) + o[3]) * REVERB_COMB_OUTPUT_GAIN;
      }
    }
    done += run;
  }
}

void reverbPairAllpassesAvx2(ReverbNode& l, ReverbNode& r, const ReverbPairChunk& chunk,
                             const double* x, double* y) {
  const Ring rings[4] = {ringOf(l.allpass1, l.allpass1Index), ringOf(l.allpass2, l.allpass2Index),
                         ringOf(r.allpass1, r.allpass1Index), ringOf(r.allpass2, r.allpass2Index)};
  const double mixes[2] = {l.mix, r.mix};
  const __m256d mix[2] = {_mm256_set1_pd(l.mix), _mm256_set1_pd(r.mix)};
  const __m256d dry[2] = {_mm256_sub_pd(_mm256_set1_pd(1), mix[0]),
                          _mm256_sub_pd(_mm256_set1_pd(1), mix[1])};
  const int frames = chunk.frames;
  for (int done = 0; done < frames;) {
    float* p[4];
    const int run = stretch(rings, done, frames, p);
    int j = 0;
    for (; j + 4 <= run; j += 4) {
      const int f = done + j;
      __m256d in[2];
      __m256d sum[2];
      split(x + 2 * f, in[0], in[1]);
      split(chunk.sums + 2 * f, sum[0], sum[1]);
      __m256d out[2];
      for (int node = 0; node < 2; ++node) {
        const __m256d ap1 = allpassFour(p[2 * node] + j, sum[node]);
        const __m256d q = allpassFour(p[2 * node + 1] + j, ap1);
        out[node] = _mm256_add_pd(_mm256_mul_pd(q, mix[node]), _mm256_mul_pd(dry[node], in[node]));
      }
      join(y + 2 * f, out[0], out[1]);
    }
    for (; j < run; ++j) {
      const int f = done + j;
      for (int node = 0; node < 2; ++node) {
        const double sum = chunk.sums[2 * f + node];
        float* allpass1 = p[2 * node] + j;
        float* allpass2 = p[2 * node + 1] + j;
        const double y1 = *allpass1;
        *allpass1 = static_cast<float>(REVERB_ALLPASS_FEEDBACK * y1 + sum);
        const double ap1 = y1 - sum;
        const double y2 = *allpass2;
        *allpass2 = static_cast<float>(REVERB_ALLPASS_FEEDBACK * y2 + ap1);
        const double q = y2 - ap1;
        y[2 * f + node] = q * mixes[node] + (1 - mixes[node]) * x[2 * f + node];
      }
    }
    done += run;
  }
  advance(rings, frames);
}

void reverbPairWriteCombsAvx2(ReverbNode& l, ReverbNode& r, const ReverbPairChunk& chunk,
                              const double* x) {
  Ring rings[8];
  combsOf(l, rings);
  combsOf(r, rings + 4);
  const double feedbacks[2] = {l.feedback, r.feedback};
  const __m256d feedback[2] = {_mm256_set1_pd(l.feedback), _mm256_set1_pd(r.feedback)};
  const __m256d gain = _mm256_set1_pd(REVERB_INPUT_GAIN);
  const int frames = chunk.frames;
  for (int done = 0; done < frames;) {
    float* p[8];
    const int run = stretch(rings, done, frames, p);
    int j = 0;
    for (; j + 4 <= run; j += 4) {
      const int f = done + j;
      __m256d in[2];
      split(x + 2 * f, in[0], in[1]);
      for (int node = 0; node < 2; ++node) {
        const __m256d a = _mm256_mul_pd(gain, in[node]);
        // Frame by frame into comb by comb.
        __m128 s0 = _mm_loadu_ps(chunk.store[f] + REVERB_PAIR_COMBS * node);
        __m128 s1 = _mm_loadu_ps(chunk.store[f + 1] + REVERB_PAIR_COMBS * node);
        __m128 s2 = _mm_loadu_ps(chunk.store[f + 2] + REVERB_PAIR_COMBS * node);
        __m128 s3 = _mm_loadu_ps(chunk.store[f + 3] + REVERB_PAIR_COMBS * node);
        _MM_TRANSPOSE4_PS(s0, s1, s2, s3);
        const __m128 stores[4] = {s0, s1, s2, s3};
        for (int k = 0; k < REVERB_PAIR_COMBS; ++k) {
          const __m256d v =
              _mm256_add_pd(a, _mm256_mul_pd(_mm256_cvtps_pd(stores[k]), feedback[node]));
          _mm_storeu_ps(p[4 * node + k] + j, _mm256_cvtpd_ps(v));
        }
      }
    }
    for (; j < run; ++j) {
      const int f = done + j;
      for (int node = 0; node < 2; ++node) {
        const double a = REVERB_INPUT_GAIN * x[2 * f + node];
        for (int k = 0; k < REVERB_PAIR_COMBS; ++k) {
          const double store = chunk.store[f][REVERB_PAIR_COMBS * node + k];
          p[4 * node + k][j] = static_cast<float>(a + store * feedbacks[node]);
        }
      }
    }
    done += run;
  }
  advance(rings, frames);
}
#endif
