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
