// Small mono reverberator: four damped combs in parallel, two allpasses in series, wet/dry mix.
#pragma once

#include "float32_buffer.h"
#include "hot_inline.h"
#include "math/kmath.h"
#include "simd_paths.h"
#include "stereo_pair.h"

#if TARNU_KERNEL_SSE2
#include <emmintrin.h>
#endif

constexpr double REVERB_INPUT_GAIN = 0.2;
constexpr double REVERB_COMB_OUTPUT_GAIN = 0.25;
constexpr double REVERB_ALLPASS_FEEDBACK = 0.5;

struct ReverbNode {
  Float32Buffer allpass1;
  int allpass1Index;
  Float32Buffer allpass2;
  int allpass2Index;
  Float32Buffer comb1;
  double comb1Store;
  int comb1Index;
  Float32Buffer comb2;
  double comb2Store;
  int comb2Index;
  Float32Buffer comb3;
  double comb3Store;
  int comb3Index;
  Float32Buffer comb4;
  double comb4Store;
  int comb4Index;
  double damping;
  double feedback;
  double mix;
  double tuningRate;
};

// Builds the node with lengths scaled to `tuningRate`; false when memory runs out.
bool initReverbNode(ReverbNode& node, double tuningRate);
void setReverbNodeSize(ReverbNode& node, double size);
void setReverbNodeDamping(ReverbNode& node, double damping);
void setReverbNodeMix(ReverbNode& node, double mix);
void resetReverbNode(ReverbNode& node);
// One allpass step at `position`; the caller advances the position.
TARNU_HOT_INLINE double allpassTick(Float32Buffer& buffer, int position, double input) {
  float* samples = buffer.samples.get();
  const double y = samples[position];
  samples[position] = static_cast<float>(REVERB_ALLPASS_FEEDBACK * y + input);
  return y - input;
}

namespace reverb_detail {

TARNU_HOT_INLINE void advance(int& index, const Float32Buffer& buffer) {
  index = index + 1;
  if (static_cast<std::size_t>(index) >= buffer.length) index = 0;
}

// One damped comb: read, low-pass the loop, write input plus feedback, advance.
TARNU_HOT_INLINE double combTick(Float32Buffer& buffer, double& store, int& index, double input,
                                 double damping, double feedback) {
  float* samples = buffer.samples.get();
  const double o = samples[index];
  store = kmath::float32(store * damping + (1 - damping) * o);
  samples[index] = static_cast<float>(input + store * feedback);
  advance(index, buffer);
  return o;
}

}  // namespace reverb_detail

TARNU_HOT_INLINE double reverbNodeTick(ReverbNode& node, double x) {
  using reverb_detail::combTick;
  const double a = REVERB_INPUT_GAIN * x;
  const double o1 =
      combTick(node.comb1, node.comb1Store, node.comb1Index, a, node.damping, node.feedback);
  const double o2 =
      combTick(node.comb2, node.comb2Store, node.comb2Index, a, node.damping, node.feedback);
  const double o3 =
      combTick(node.comb3, node.comb3Store, node.comb3Index, a, node.damping, node.feedback);
  const double o4 =
      combTick(node.comb4, node.comb4Store, node.comb4Index, a, node.damping, node.feedback);
  const double sum = (((o1 + o2) + o3) + o4) * REVERB_COMB_OUTPUT_GAIN;

  const double p = allpassTick(node.allpass1, node.allpass1Index, sum);
  reverb_detail::advance(node.allpass1Index, node.allpass1);
  const double q = allpassTick(node.allpass2, node.allpass2Index, p);
  reverb_detail::advance(node.allpass2Index, node.allpass2);
  return q * node.mix + (1 - node.mix) * x;
}

#if TARNU_KERNEL_SSE2
namespace reverb_detail {

// Two samples, one from each buffer at its own position, as the lanes (left, right).
TARNU_HOT_INLINE __m128d loadPair(const Float32Buffer& l, int il, const Float32Buffer& r, int ir) {
  return _mm_cvtps_pd(
      _mm_unpacklo_ps(_mm_load_ss(l.samples.get() + il), _mm_load_ss(r.samples.get() + ir)));
}

// Rounds both lanes to float32 and stores them, one into each buffer.
TARNU_HOT_INLINE void storePair(Float32Buffer& l, int il, Float32Buffer& r, int ir, __m128d v) {
  const __m128 f = _mm_cvtpd_ps(v);
  _mm_store_ss(l.samples.get() + il, f);
  _mm_store_ss(r.samples.get() + ir, _mm_shuffle_ps(f, f, 1));
}

TARNU_HOT_INLINE __m128d float32Pair(__m128d v) { return _mm_cvtps_pd(_mm_cvtpd_ps(v)); }

TARNU_HOT_INLINE __m128d combPairTick(Float32Buffer& bl, double& sl, int& il, Float32Buffer& br,
                                      double& sr, int& ir, __m128d input, __m128d damping,
                                      __m128d keep, __m128d feedback) {
  const __m128d o = loadPair(bl, il, br, ir);
  const __m128d store =
      float32Pair(_mm_add_pd(_mm_mul_pd(_mm_set_pd(sr, sl), damping), _mm_mul_pd(keep, o)));
  sl = _mm_cvtsd_f64(store);
  sr = _mm_cvtsd_f64(_mm_unpackhi_pd(store, store));
  storePair(bl, il, br, ir, _mm_add_pd(input, _mm_mul_pd(store, feedback)));
  advance(il, bl);
  advance(ir, br);
  return o;
}

TARNU_HOT_INLINE __m128d allpassPairTick(Float32Buffer& bl, int& il, Float32Buffer& br, int& ir,
                                         __m128d input) {
  const __m128d y = loadPair(bl, il, br, ir);
  storePair(bl, il, br, ir, _mm_add_pd(_mm_mul_pd(_mm_set1_pd(REVERB_ALLPASS_FEEDBACK), y), input));
  advance(il, bl);
  advance(ir, br);
  return _mm_sub_pd(y, input);
}

}  // namespace reverb_detail
#endif

// A left and a right node ticked together: the same operations as two reverbNodeTick calls,
// the two channels side by side in SSE2 lanes (IEEE double per lane, so the bits are the same).
TARNU_HOT_INLINE StereoPair reverbPairTick(ReverbNode& l, ReverbNode& r, double xL, double xR) {
#if TARNU_KERNEL_SSE2
  using namespace reverb_detail;
  const __m128d x = _mm_set_pd(xR, xL);
  const __m128d a = _mm_mul_pd(_mm_set1_pd(REVERB_INPUT_GAIN), x);
  const __m128d damping = _mm_set_pd(r.damping, l.damping);
  const __m128d keep = _mm_sub_pd(_mm_set1_pd(1), damping);
  const __m128d feedback = _mm_set_pd(r.feedback, l.feedback);
  const __m128d o1 = combPairTick(l.comb1, l.comb1Store, l.comb1Index, r.comb1, r.comb1Store,
                                  r.comb1Index, a, damping, keep, feedback);
  const __m128d o2 = combPairTick(l.comb2, l.comb2Store, l.comb2Index, r.comb2, r.comb2Store,
                                  r.comb2Index, a, damping, keep, feedback);
  const __m128d o3 = combPairTick(l.comb3, l.comb3Store, l.comb3Index, r.comb3, r.comb3Store,
                                  r.comb3Index, a, damping, keep, feedback);
  const __m128d o4 = combPairTick(l.comb4, l.comb4Store, l.comb4Index, r.comb4, r.comb4Store,
                                  r.comb4Index, a, damping, keep, feedback);
  const __m128d sum = _mm_mul_pd(_mm_add_pd(_mm_add_pd(_mm_add_pd(o1, o2), o3), o4),
                                 _mm_set1_pd(REVERB_COMB_OUTPUT_GAIN));
  const __m128d p = allpassPairTick(l.allpass1, l.allpass1Index, r.allpass1, r.allpass1Index, sum);
  const __m128d q = allpassPairTick(l.allpass2, l.allpass2Index, r.allpass2, r.allpass2Index, p);
  const __m128d mix = _mm_set_pd(r.mix, l.mix);
  const __m128d out =
      _mm_add_pd(_mm_mul_pd(q, mix), _mm_mul_pd(_mm_sub_pd(_mm_set1_pd(1), mix), x));
  return StereoPair{_mm_cvtsd_f64(out), _mm_cvtsd_f64(_mm_unpackhi_pd(out, out))};
#else
  const double left = reverbNodeTick(l, xL);
  return StereoPair{left, reverbNodeTick(r, xR)};
#endif
}

// reverbPairTick over a block, in place: the same bits, run in stages over chunks no longer
// than the shortest ring (reverb_pair_stages.h).
void reverbPairBlock(ReverbNode& l, ReverbNode& r, double* left, double* right, int count);
