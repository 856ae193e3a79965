// The compressor pair's stages. The smoothing chain takes both of its candidates each frame and
// then selects one, so the choice waits on nothing but the comparison.
#include "dynamics_compressor_stages.h"

#include "hot_inline.h"
#include "kernel_isa.h"
#include "simd_paths.h"

namespace {

constexpr int MAX_FRAMES = 128;

// The detector, the larger magnitude of the two channels, in dB.
void levelStage(int frames, const double* signal, double* levelDb) {
  for (int i = 0; i < frames; ++i) {
    levelDb[i] = dynamicsCompressorLevelDb(kmath::max(kmath::fabs(signal[2 * i]), kmath::fabs(signal[2 * i + 1])));
  }
}

// The smoothed reduction frame after frame, and each frame's exponent of the gain.
void smoothingStage(DynamicsCompressorNode& node, const DynamicsCompressorCurve& curve, int frames,
                    const double* levelDb, double* exponent) {
  double wanted[MAX_FRAMES];
  for (int i = 0; i < frames; ++i) wanted[i] = dynamicsCompressorWanted(curve, levelDb[i]);
  const double attack = node.attackCoef;
  const double release = node.releaseCoef;
  const double keepAttack = 1 - attack;
  const double keepRelease = 1 - release;
  double reduction = node.reductionDb;
  for (int i = 0; i < frames; ++i) {
    const double w = wanted[i];
    const double rising = kmath::float32(attack * reduction + w * keepAttack);
    const double falling = kmath::float32(release * reduction + w * keepRelease);
    reduction = w > reduction ? rising : falling;
    exponent[i] = (node.makeupDb - kmath::min(reduction, node.maxReductionDb)) / 20;
  }
  node.reductionDb = reduction;
}

void gainStage(int frames, const double* exponent, double* signal) {
  for (int i = 0; i < frames; ++i) {
    const double gain = kmath::pow10(exponent[i]);
    signal[2 * i] = gain * signal[2 * i];
    signal[2 * i + 1] = gain * signal[2 * i + 1];
  }
}

}  // namespace

TARNU_STAGE void compressorPairStage(DynamicsCompressorNode& l, DynamicsCompressorNode& r, int frames,
                                     double* signal) {
  double levelDb[MAX_FRAMES];
  double exponent[MAX_FRAMES];
#if TARNU_KERNEL_AVX2
  const bool avx2 = kernelUsesAvx2();
#else
  const bool avx2 = false;
#endif
  if (avx2) {
    compressorLevelsAvx2(frames, signal, levelDb);
  } else {
    levelStage(frames, signal, levelDb);
  }
  smoothingStage(l, dynamicsCompressorCurve(l), frames, levelDb, exponent);
  r.reductionDb = l.reductionDb;
  if (avx2) {
    compressorGainsAvx2(frames, exponent, signal);
  } else {
    gainStage(frames, exponent, signal);
  }
}
