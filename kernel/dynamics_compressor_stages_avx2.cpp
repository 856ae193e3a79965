// The compressor pair four frames at a time in AVX2 lanes: the detector's level (the logarithm's
// steps per lane), the wanted reduction (the knee's cases as selects), four smoothing steps, then
// the gains (pow10's steps per lane). One loop, so the smoothing's chain from frame to frame runs
// beside the lanes' work of the frames around it.
#include "dynamics_compressor_stages.h"

#include "simd_paths.h"

#if TARNU_KERNEL_AVX2
#include <immintrin.h>

#include "math/log_pow_four.h"

namespace {

// Frames i .. i + 3 as stereo frames in two registers: the larger magnitude of each frame's pair.
__m256d detectorLevels(const double* frames) {
  const __m256d signBit = _mm256_set1_pd(-0.0);
  const __m256d a = _mm256_andnot_pd(signBit, _mm256_loadu_pd(frames));
  const __m256d b = _mm256_andnot_pd(signBit, _mm256_loadu_pd(frames + 4));
  const __m256d lefts = _mm256_permute4x64_pd(_mm256_unpacklo_pd(a, b), 0xd8);
  const __m256d rights = _mm256_permute4x64_pd(_mm256_unpackhi_pd(a, b), 0xd8);
  // kmath::max(|left|, |right|): right where it is greater, else left.
  return _mm256_blendv_pd(lefts, rights, _mm256_cmp_pd(rights, lefts, _CMP_GT_OQ));
}

// dynamicsCompressorLevelDb per lane: levels not above 1e-12 read as -240 dB and take 3 through
// the logarithm meanwhile.
__m256d levelsDb(__m256d level) {
  const __m256d active = _mm256_cmp_pd(level, _mm256_set1_pd(1e-12), _CMP_GT_OQ);
  alignas(32) double x[4];
  alignas(32) double ln[4];
  _mm256_store_pd(x, _mm256_blendv_pd(_mm256_set1_pd(3.0), level, active));
  kmath::logEach(x, ln);
  const __m256d db = _mm256_mul_pd(_mm256_load_pd(ln), _mm256_set1_pd(DYNAMICS_DB_PER_NEPER));
  return _mm256_blendv_pd(_mm256_set1_pd(-240), db, active);
}

// dynamicsCompressorWanted per lane, for a curve with a knee.
__m256d wanted(const DynamicsCompressorCurve& curve, __m256d levelDb) {
  const __m256d over = _mm256_sub_pd(levelDb, _mm256_set1_pd(curve.threshold));
  const __m256d half = _mm256_set1_pd(curve.half);
  const __m256d slope = _mm256_set1_pd(curve.slope);
  const __m256d lifted = _mm256_add_pd(half, over);
  const __m256d across = _mm256_div_pd(_mm256_mul_pd(lifted, _mm256_mul_pd(slope, lifted)),
                                       _mm256_set1_pd(curve.twoKnees));
  const __m256d above = _mm256_mul_pd(slope, over);
  const __m256d below = _mm256_cmp_pd(over, _mm256_set1_pd(-curve.half), _CMP_LE_OQ);
  const __m256d beyond = _mm256_cmp_pd(over, half, _CMP_GE_OQ);
  return _mm256_blendv_pd(_mm256_blendv_pd(across, above, beyond), _mm256_setzero_pd(), below);
}

// Frames i .. i + 3 times the gains 10^exponent.
void applyGains(const double* exponent, double* frames) {
  alignas(32) double gain[4];
  kmath::pow10Each(exponent, gain);
  const __m256d g = _mm256_load_pd(gain);
  // (g0, g0, g1, g1) and (g2, g2, g3, g3) against the frames' channel pairs.
  _mm256_storeu_pd(frames, _mm256_mul_pd(_mm256_permute4x64_pd(g, 0x50), _mm256_loadu_pd(frames)));
  _mm256_storeu_pd(frames + 4,
                   _mm256_mul_pd(_mm256_permute4x64_pd(g, 0xfa), _mm256_loadu_pd(frames + 4)));
}

// CompressorSmoothing's steps with both candidates in the lanes of one register, (rising,
// falling), each the baseline's operations, and the selection a blend: the chain from frame to
// frame no longer waits on moving each candidate into a register of its own.
struct SmoothingLanes {
  explicit SmoothingLanes(const DynamicsCompressorNode& node)
      : coefs(_mm_set_pd(node.releaseCoef, node.attackCoef)),
        keeps(_mm_set_pd(1 - node.releaseCoef, 1 - node.attackCoef)),
        makeup(node.makeupDb),
        cap(node.maxReductionDb),
        reduction(_mm_set1_pd(node.reductionDb)) {}

  double step(double wantedDb) {
    const __m128d wanted = _mm_set1_pd(wantedDb);
    const __m128d candidates = _mm_cvtps_pd(
        _mm_cvtpd_ps(_mm_add_pd(_mm_mul_pd(coefs, reduction), _mm_mul_pd(wanted, keeps))));
    const __m128d rising = _mm_unpacklo_pd(candidates, candidates);
    const __m128d falling = _mm_unpackhi_pd(candidates, candidates);
    reduction = _mm_blendv_pd(falling, rising, _mm_cmpgt_pd(wanted, reduction));
    return (makeup - kmath::min(_mm_cvtsd_f64(reduction), cap)) / 20;
  }

  __m128d coefs, keeps;
  double makeup, cap;
  __m128d reduction;  // in both lanes
};

}  // namespace

void compressorPairAvx2(DynamicsCompressorNode& node, const DynamicsCompressorCurve& curve,
                        int frames, double* signal) {
  const int whole = frames & ~3;
  alignas(32) double want[128];
  for (int i = 0; i < whole; i += 4)
    _mm256_store_pd(want + i, wanted(curve, levelsDb(detectorLevels(signal + 2 * i))));
  // The smoothing of each four frames, with the previous four's gains beside it: they wait on
  // nothing the smoothing does now.
  SmoothingLanes smoothing(node);
  alignas(32) double exponent[128];
  for (int i = 0; i < whole; i += 4) {
    for (int k = 0; k < 4; ++k) exponent[i + k] = smoothing.step(want[i + k]);
    if (i > 0) applyGains(exponent + i - 4, signal + 2 * (i - 4));
  }
  if (whole > 0) applyGains(exponent + whole - 4, signal + 2 * (whole - 4));
  for (int i = whole; i < frames; ++i) {
    const double level = dynamicsCompressorLevelDb(
        kmath::max(kmath::fabs(signal[2 * i]), kmath::fabs(signal[2 * i + 1])));
    const double gain = kmath::pow10(smoothing.step(dynamicsCompressorWanted(curve, level)));
    signal[2 * i] = gain * signal[2 * i];
    signal[2 * i + 1] = gain * signal[2 * i + 1];
  }
  node.reductionDb = _mm_cvtsd_f64(smoothing.reduction);
}
#endif
