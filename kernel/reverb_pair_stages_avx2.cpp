// The reverb pair's output and comb-write stages in AVX2 lanes: within a stretch where no ring
// wraps, each ring's reads and writes for four frames are one load or store, and each node's
// sums, allpasses and mix run four frames to a register. Every lane keeps the baseline's
// operations and order, so the bits are the same.
#include "reverb_pair_stages.h"

#include "simd_paths.h"

#if TARNU_KERNEL_AVX2
#include <immintrin.h>

namespace {

struct Ring {
  float* samples;
  int length;
  int* position;
};

Ring ringOf(Float32Buffer& buffer, int& position) {
  return Ring{buffer.samples.get(), static_cast<int>(buffer.length), &position};
}

// A node's four combs.
void combsOf(ReverbNode& n, Ring* rings) {
  rings[0] = ringOf(n.comb1, n.comb1Index);
  rings[1] = ringOf(n.comb2, n.comb2Index);
  rings[2] = ringOf(n.comb3, n.comb3Index);
  rings[3] = ringOf(n.comb4, n.comb4Index);
}

// Frames from `done` on, up to `frames`, over which none of the rings wraps; `at` gets each
// ring's place at frame `done`.
template <int N>
int stretch(const Ring (&rings)[N], int done, int frames, float* (&at)[N]) {
  int run = frames - done;
  for (int k = 0; k < N; ++k) {
    int p = *rings[k].position + done;
    if (p >= rings[k].length) p -= rings[k].length;
    if (rings[k].length - p < run) run = rings[k].length - p;
    at[k] = rings[k].samples + p;
  }
  return run;
}

template <int N>
void advance(const Ring (&rings)[N], int frames) {
  for (const Ring& ring : rings) {
    int p = *ring.position + frames;
    if (p >= ring.length) p -= ring.length;
    *ring.position = p;
  }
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
  _mm_storeu_ps(ring, _mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(REVERB_ALLPASS_FEEDBACK), y), input)));
  return _mm256_sub_pd(y, input);
}

// One node's output for one frame, the baseline's steps: its comb reads into the chunk row,
// their scaled sum through both allpasses, then the mix.
double outputOne(float* const* combs, float* allpass1, float* allpass2, float* row, double mix, double x) {
  double o[REVERB_PAIR_COMBS];
  for (int k = 0; k < REVERB_PAIR_COMBS; ++k) {
    row[k] = *combs[k];
    o[k] = *combs[k];
  }
  const double sum = (((o[0] + o[1]) + o[2]) + o[3]) * REVERB_COMB_OUTPUT_GAIN;
  const double y1 = *allpass1;
  *allpass1 = static_cast<float>(REVERB_ALLPASS_FEEDBACK * y1 + sum);
  const double p = y1 - sum;
  const double y2 = *allpass2;
  *allpass2 = static_cast<float>(REVERB_ALLPASS_FEEDBACK * y2 + p);
  const double q = y2 - p;
  return q * mix + (1 - mix) * x;
}

}  // namespace

void reverbPairOutputsAvx2(ReverbNode& l, ReverbNode& r, ReverbPairChunk& chunk, const double* x, double* y) {
  ReverbNode* nodes[2] = {&l, &r};
  // Per node: its four combs, then its two allpasses.
  Ring rings[12];
  for (int node = 0; node < 2; ++node) {
    combsOf(*nodes[node], rings + 6 * node);
    rings[6 * node + 4] = ringOf(nodes[node]->allpass1, nodes[node]->allpass1Index);
    rings[6 * node + 5] = ringOf(nodes[node]->allpass2, nodes[node]->allpass2Index);
  }
  const double mixes[2] = {l.mix, r.mix};
  const __m256d mix[2] = {_mm256_set1_pd(l.mix), _mm256_set1_pd(r.mix)};
  const __m256d dry[2] = {_mm256_sub_pd(_mm256_set1_pd(1), mix[0]), _mm256_sub_pd(_mm256_set1_pd(1), mix[1])};
  const int frames = chunk.frames;
  for (int done = 0; done < frames;) {
    float* p[12];
    const int run = stretch(rings, done, frames, p);
    int j = 0;
    for (; j + 4 <= run; j += 4) {
      const int f = done + j;
      __m256d in[2];
      split(x + 2 * f, in[0], in[1]);
      __m256d out[2];
      for (int node = 0; node < 2; ++node) {
        float* const* at = p + 6 * node;
        __m128 o0 = _mm_loadu_ps(at[0] + j);
        __m128 o1 = _mm_loadu_ps(at[1] + j);
        __m128 o2 = _mm_loadu_ps(at[2] + j);
        __m128 o3 = _mm_loadu_ps(at[3] + j);
        const __m256d sum = _mm256_mul_pd(
            _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(_mm256_cvtps_pd(o0), _mm256_cvtps_pd(o1)), _mm256_cvtps_pd(o2)),
                          _mm256_cvtps_pd(o3)),
            _mm256_set1_pd(REVERB_COMB_OUTPUT_GAIN));
        // Comb by comb into frame by frame: the chunk's rows.
        _MM_TRANSPOSE4_PS(o0, o1, o2, o3);
        _mm_storeu_ps(chunk.combOut[f] + REVERB_PAIR_COMBS * node, o0);
        _mm_storeu_ps(chunk.combOut[f + 1] + REVERB_PAIR_COMBS * node, o1);
        _mm_storeu_ps(chunk.combOut[f + 2] + REVERB_PAIR_COMBS * node, o2);
        _mm_storeu_ps(chunk.combOut[f + 3] + REVERB_PAIR_COMBS * node, o3);
        const __m256d ap1 = allpassFour(at[4] + j, sum);
        const __m256d q = allpassFour(at[5] + j, ap1);
        out[node] = _mm256_add_pd(_mm256_mul_pd(q, mix[node]), _mm256_mul_pd(dry[node], in[node]));
      }
      join(y + 2 * f, out[0], out[1]);
    }
    for (; j < run; ++j) {
      const int f = done + j;
      for (int node = 0; node < 2; ++node) {
        float* const* at = p + 6 * node;
        float* combs[REVERB_PAIR_COMBS] = {at[0] + j, at[1] + j, at[2] + j, at[3] + j};
        y[2 * f + node] = outputOne(combs, at[4] + j, at[5] + j, chunk.combOut[f] + REVERB_PAIR_COMBS * node,
                                    mixes[node], x[2 * f + node]);
      }
    }
    done += run;
  }
  // The allpasses move on here; the combs when they are written.
  const Ring allpasses[4] = {rings[4], rings[5], rings[10], rings[11]};
  advance(allpasses, frames);
}

void reverbPairWriteCombsAvx2(ReverbNode& l, ReverbNode& r, const ReverbPairChunk& chunk, const double* x) {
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
          const __m256d v = _mm256_add_pd(a, _mm256_mul_pd(_mm256_cvtps_pd(stores[k]), feedback[node]));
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
