// Comb/allpass reverberator with float32 buffers; lengths are fixed when the node is built.
#include "reverb_node.h"

#include <cstddef>

#include "math/kmath.h"

namespace {

// Nominal lengths at 44100 Hz, in build order: comb1..comb4, allpass1, allpass2.
constexpr double NOMINAL_LENGTHS[6] = {1557, 1617, 1491, 1422, 225, 556};

double scaledLength(double tuningRate, double nominal) {
  return kmath::max(1, kmath::round((tuningRate * nominal) / 44100));
}

}  // namespace

bool initReverbNode(ReverbNode& node, double tuningRate) {
  Float32Buffer* buffers[6] = {&node.comb1, &node.comb2, &node.comb3, &node.comb4, &node.allpass1, &node.allpass2};
  for (int b = 0; b < 6; ++b) {
    const auto length = static_cast<std::size_t>(scaledLength(tuningRate, NOMINAL_LENGTHS[b]));
    if (!allocateFloat32Buffer(*buffers[b], length)) {
      for (Float32Buffer* buffer : buffers) *buffer = Float32Buffer{};
      return false;
    }
  }
  node.allpass1Index = 0;
  node.allpass2Index = 0;
  node.comb1Store = node.comb2Store = node.comb3Store = node.comb4Store = 0;
  node.comb1Index = node.comb2Index = node.comb3Index = node.comb4Index = 0;
  node.damping = 0.05;
  node.feedback = 0.72;
  node.mix = 0.35;
  node.tuningRate = tuningRate;
  return true;
}

void setReverbNodeSize(ReverbNode& node, double size) {
  node.feedback = kmath::float32(0.72 + 0.22 * kmath::clamp(size, 0, 1));
}

void setReverbNodeDamping(ReverbNode& node, double damping) {
  node.damping = kmath::float32(0.05 + 0.45 * kmath::clamp(damping, 0, 1));
}

void setReverbNodeMix(ReverbNode& node, double mix) {
  // Adding +0 turns a negative zero into +0 and leaves every other value as it is.
  node.mix = kmath::clamp(mix, 0, 1) + 0.0;
}

void resetReverbNode(ReverbNode& node) {
  clearFloat32Buffer(node.comb1);
  clearFloat32Buffer(node.comb2);
  clearFloat32Buffer(node.comb3);
  clearFloat32Buffer(node.comb4);
  clearFloat32Buffer(node.allpass1);
  clearFloat32Buffer(node.allpass2);
  node.allpass1Index = node.allpass2Index = 0;
  node.comb1Index = node.comb2Index = node.comb3Index = node.comb4Index = 0;
  node.comb1Store = node.comb2Store = node.comb3Store = node.comb4Store = 0;
}

#if defined(__SSE2__)
namespace {

constexpr int RING_COUNT = 12;
constexpr int REVERB_STRETCH = 128;

// (left, right) from two samples at offset j of their stretches.
inline __m128d loadPairAt(const float* l, const float* r, int j) {
  return _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(l + j), _mm_load_ss(r + j)));
}

inline void storePairAt(float* l, float* r, int j, __m128d v) {
  const __m128 f = _mm_cvtpd_ps(v);
  _mm_store_ss(l + j, f);
  _mm_store_ss(r + j, _mm_shuffle_ps(f, f, 1));
}

}  // namespace

void reverbPairBlock(ReverbNode& l, ReverbNode& r, double* left, double* right, int count) {
  using reverb_detail::float32Pair;
  // Left and right rings side by side, in tick order: comb1..comb4, allpass1, allpass2.
  Float32Buffer* const rings[RING_COUNT] = {&l.comb1, &r.comb1, &l.comb2,    &r.comb2,    &l.comb3,    &r.comb3,
                                            &l.comb4, &r.comb4, &l.allpass1, &r.allpass1, &l.allpass2, &r.allpass2};
  int* const positions[RING_COUNT] = {&l.comb1Index, &r.comb1Index, &l.comb2Index,    &r.comb2Index,
                                      &l.comb3Index, &r.comb3Index, &l.comb4Index,    &r.comb4Index,
                                      &l.allpass1Index, &r.allpass1Index, &l.allpass2Index, &r.allpass2Index};
  const __m128d gainIn = _mm_set1_pd(REVERB_INPUT_GAIN);
  const __m128d gainOut = _mm_set1_pd(REVERB_COMB_OUTPUT_GAIN);
  const __m128d allpassFeedback = _mm_set1_pd(REVERB_ALLPASS_FEEDBACK);
  const __m128d damping = _mm_set_pd(r.damping, l.damping);
  const __m128d keep = _mm_sub_pd(_mm_set1_pd(1), damping);
  const __m128d feedback = _mm_set_pd(r.feedback, l.feedback);
  const __m128d mix = _mm_set_pd(r.mix, l.mix);
  const __m128d dry = _mm_sub_pd(_mm_set1_pd(1), mix);
  __m128d store1 = _mm_set_pd(r.comb1Store, l.comb1Store);
  __m128d store2 = _mm_set_pd(r.comb2Store, l.comb2Store);
  __m128d store3 = _mm_set_pd(r.comb3Store, l.comb3Store);
  __m128d store4 = _mm_set_pd(r.comb4Store, l.comb4Store);

  for (int done = 0; done < count;) {
    int frames = count - done < REVERB_STRETCH ? count - done : REVERB_STRETCH;
    float* p[RING_COUNT];
    for (int k = 0; k < RING_COUNT; ++k) {
      const int remaining = static_cast<int>(rings[k]->length) - *positions[k];
      if (remaining < frames) frames = remaining;
      p[k] = rings[k]->samples.get() + *positions[k];
    }
    double* xl = left + done;
    double* xr = right + done;
    // The combs, then the allpasses over the comb sums: two loops whose pointers all fit in
    // registers.
    alignas(16) __m128d sums[REVERB_STRETCH];
    for (int j = 0; j < frames; ++j) {
      const __m128d a = _mm_mul_pd(gainIn, _mm_set_pd(xr[j], xl[j]));
      const __m128d o1 = loadPairAt(p[0], p[1], j);
      store1 = float32Pair(_mm_add_pd(_mm_mul_pd(store1, damping), _mm_mul_pd(keep, o1)));
      storePairAt(p[0], p[1], j, _mm_add_pd(a, _mm_mul_pd(store1, feedback)));
      const __m128d o2 = loadPairAt(p[2], p[3], j);
      store2 = float32Pair(_mm_add_pd(_mm_mul_pd(store2, damping), _mm_mul_pd(keep, o2)));
      storePairAt(p[2], p[3], j, _mm_add_pd(a, _mm_mul_pd(store2, feedback)));
      const __m128d o3 = loadPairAt(p[4], p[5], j);
      store3 = float32Pair(_mm_add_pd(_mm_mul_pd(store3, damping), _mm_mul_pd(keep, o3)));
      storePairAt(p[4], p[5], j, _mm_add_pd(a, _mm_mul_pd(store3, feedback)));
      const __m128d o4 = loadPairAt(p[6], p[7], j);
      store4 = float32Pair(_mm_add_pd(_mm_mul_pd(store4, damping), _mm_mul_pd(keep, o4)));
      storePairAt(p[6], p[7], j, _mm_add_pd(a, _mm_mul_pd(store4, feedback)));
      sums[j] = _mm_mul_pd(_mm_add_pd(_mm_add_pd(_mm_add_pd(o1, o2), o3), o4), gainOut);
    }
    for (int j = 0; j < frames; ++j) {
      const __m128d sum = sums[j];
      const __m128d y1 = loadPairAt(p[8], p[9], j);
      storePairAt(p[8], p[9], j, _mm_add_pd(_mm_mul_pd(allpassFeedback, y1), sum));
      const __m128d ap1 = _mm_sub_pd(y1, sum);
      const __m128d y2 = loadPairAt(p[10], p[11], j);
      storePairAt(p[10], p[11], j, _mm_add_pd(_mm_mul_pd(allpassFeedback, y2), ap1));
      const __m128d q = _mm_sub_pd(y2, ap1);
      const __m128d out = _mm_add_pd(_mm_mul_pd(q, mix), _mm_mul_pd(dry, _mm_set_pd(xr[j], xl[j])));
      _mm_storel_pd(xl + j, out);
      _mm_storeh_pd(xr + j, out);
    }
    for (int k = 0; k < RING_COUNT; ++k) {
      *positions[k] += frames;
      if (static_cast<std::size_t>(*positions[k]) >= rings[k]->length) *positions[k] = 0;
    }
    done += frames;
  }
  _mm_storel_pd(&l.comb1Store, store1);
  _mm_storeh_pd(&r.comb1Store, store1);
  _mm_storel_pd(&l.comb2Store, store2);
  _mm_storeh_pd(&r.comb2Store, store2);
  _mm_storel_pd(&l.comb3Store, store3);
  _mm_storeh_pd(&r.comb3Store, store3);
  _mm_storel_pd(&l.comb4Store, store4);
  _mm_storeh_pd(&r.comb4Store, store4);
}
#else
void reverbPairBlock(ReverbNode& l, ReverbNode& r, double* left, double* right, int count) {
  for (int i = 0; i < count; ++i) {
    const StereoPair y = reverbPairTick(l, r, left[i], right[i]);
    left[i] = y.left;
    right[i] = y.right;
  }
}
#endif
