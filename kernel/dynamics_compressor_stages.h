// The linked compressor pair run over a piece in stages: the detector's level in dB, the wanted
// reduction, the reduction's smoothing (the one chain from frame to frame), the gain. The two
// compressors always hold the same settings and state and see one linked detector, so their
// gains are equal: the left node computes it and the right node's state follows. The bits are
// those of dynamicsCompressorNodeTick on each node, frame after frame.
#pragma once

#include "dynamics_compressor_node.h"
#include "hot_inline.h"
#include "simd_paths.h"

#if TARNU_KERNEL_SSE2
#include <emmintrin.h>
#endif

// Signals are stereo frames: signal[2 i] the left sample of frame i, signal[2 i + 1] the right.
void compressorPairStage(DynamicsCompressorNode& l, DynamicsCompressorNode& r, int frames,
                         double* signal);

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

// The whole pair over the piece in AVX2 lanes, four frames at a time: levels, wanted reductions
// and gains in lanes around the smoothing, in one loop so the smoothing's chain overlaps the
// lanes' work. For a curve with a knee (the echo's always has one); the bits of the baseline's.
void compressorPairAvx2(DynamicsCompressorNode& node, const DynamicsCompressorCurve& curve,
                        int frames, double* signal);
