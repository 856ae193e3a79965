// The compressor pair's stages. The smoothing chain takes both of its candidates each frame and
// then selects one, so the choice waits on nothing but the comparison.
#include "dynamics_compressor_stages.h"

#include "hot_inline.h"
#include "kernel_isa.h"
#include "simd_paths.h"

#if TARNU_KERNEL_SSE2
#include <emmintrin.h>
#endif

namespace {

constexpr int MAX_FRAMES = 128;

// The reduction's smoothing, one frame per step: both candidates taken, then one selected
// without a branch (which way the reduction goes changes from frame to frame with the signal,
// so a branch would often be mispredicted). Returns the gain's exponent of ten.
struct CompressorSmoothing {
  explicit CompressorSmoothing(const DynamicsCompressorNode& node)
      : attack(node.attackCoef),
        release(node.releaseCoef),
        keepAttack(1 - node.attackCoef),
        keepRelease(1 - node.releaseCoef),
        makeup(node.makeupDb),
        cap(node.maxReductionDb),
        reduction(node.reductionDb) {}

  TARNU_HOT_INLINE double step(double wanted) {
    const double rising = kmath::float32(attack * reduction + wanted * keepAttack);
    const double falling = kmath::float32(release * reduction + wanted * keepRelease);
    reduction = selectGreater(wanted, reduction, rising, falling);
    return (makeup - kmath::min(reduction, cap)) / 20;
  }

  // a > b ? x : y, branch-free.
  static TARNU_HOT_INLINE double selectGreater(double a, double b, double x, double y) {
#if TARNU_KERNEL_SSE2
    const __m128d mask = _mm_cmpgt_sd(_mm_set_sd(a), _mm_set_sd(b));
    return _mm_cvtsd_f64(
        _mm_or_pd(_mm_and_pd(mask, _mm_set_sd(x)), _mm_andnot_pd(mask, _mm_set_sd(y))));
#else
    return a > b ? x : y;
#endif
  }

  double attack, release, keepAttack, keepRelease, makeup, cap;
  double reduction;
};

// The detector, the larger magnitude of the two channels, in dB.
void levelStage(int frames, const double* signal, double* levelDb) {
  for (int i = 0; i < frames; ++i) {
    levelDb[i] = dynamicsCompressorLevelDb(
        kmath::max(kmath::fabs(signal[2 * i]), kmath::fabs(signal[2 * i + 1])));
  }
}

// The smoothed reduction frame after frame, and each frame's exponent of the gain.
void smoothingStage(DynamicsCompressorNode& node, const DynamicsCompressorCurve& curve, int frames,
                    const double* levelDb, double* exponent) {
  double wanted[MAX_FRAMES];
  for (int i = 0; i < frames; ++i) wanted[i] = dynamicsCompressorWanted(curve, levelDb[i]);
  CompressorSmoothing smoothing(node);
  for (int i = 0; i < frames; ++i) exponent[i] = smoothing.step(wanted[i]);
  node.reductionDb = smoothing.reduction;
}

void gainStage(int frames, const double* exponent, double* signal) {
  for (int i = 0; i < frames; ++i) {
    const double gain = kmath::pow10(exponent[i]);
    signal[2 * i] = gain * signal[2 * i];
    signal[2 * i + 1] = gain * signal[2 * i + 1];
  }
}

}  // namespace

TARNU_STAGE void compressorPairStage(DynamicsCompressorNode& l, DynamicsCompressorNode& r,
                                     int frames, double* signal) {
  const DynamicsCompressorCurve curve = dynamicsCompressorCurve(l);
#if TARNU_KERNEL_AVX2
  if (kernelUsesAvx2() && curve.knee != 0) {
    compressorPairAvx2(l, curve, frames, signal);
    r.reductionDb = l.reductionDb;
    return;
  }
#endif
  double levelDb[MAX_FRAMES];
  double exponent[MAX_FRAMES];
  levelStage(frames, signal, levelDb);
  smoothingStage(l, curve, frames, levelDb, exponent);
  r.reductionDb = l.reductionDb;
  gainStage(frames, exponent, signal);
}
