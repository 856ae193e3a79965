// Four-times oversampled soft saturator: linear interpolation up, shaper, 31-tap FIR down.
#include "drive_node.h"
#include "simd_paths.h"

#include "kernel_isa.h"
#include "math/kmath.h"

// Sets up, resets and runs a pair of saturator nodes over a block in place. With SSE2,
// drivePairBlock cuts the block into stretches and shapes all of a stretch's points before summing
// them; otherwise it ticks frame by frame. The nodes carry history and previous input between
// stretches, so these must run in order.
DriveNode initDriveNode(double sampleRate) {
  DriveNode node{};
  node.amount = 0.4;
  node.sampleRate = sampleRate;
  return node;
}

void setDriveAmount(DriveNode& node, double amount) { node.amount = kmath::clamp(amount, 0, 1); }

// Keeps amount and sampleRate; with primed false the next sample interpolates from itself, not
// from the 0 set here.
void resetDriveNode(DriveNode& node) {
  node.previousInput = 0;
  node.primed = false;
  for (float& sample : node.history) sample = 0.0f;
  for (float& sample : node.mirror) sample = 0.0f;
  node.writeIndex = 0;
}

namespace drive_detail {

// The zero taps stay in because an infinite sample times zero is NaN, which has to reach the
// output.
double firInOrder(const DriveNode& node) {
  const float* h = newest(node);
  double y = 0;
  for (int i = 0; i < WAVESHAPER_FIR_TAPS; ++i)
    y = y + static_cast<double>(h[-i]) * static_cast<double>(DRIVE_FIR[i]);
  return y;
}

}  // namespace drive_detail

#if TARNU_KERNEL_SSE2
#include "drive_chunk.h"

void drivePairBlock(DriveNode& left, DriveNode& right, double* l, double* r, int count,
                    double trim) {
  for (int first = 0; first < count; first += drive_chunk::FRAMES) {
    // A count of 300 gives stretches of 128, 128 and 44.
    const int frames = count - first < drive_chunk::FRAMES ? count - first : drive_chunk::FRAMES;
#if TARNU_KERNEL_AVX2
    if (kernelUsesAvx2()) {
      double stereo[2 * drive_chunk::FRAMES];
      for (int i = 0; i < frames; ++i) {
        stereo[2 * i] = l[first + i];
        stereo[2 * i + 1] = r[first + i];
      }
      driveFramesAvx2(left, right, stereo, frames, trim);
      for (int i = 0; i < frames; ++i) {
        l[first + i] = stereo[2 * i];
        r[first + i] = stereo[2 * i + 1];
      }
      continue;
    }
#endif
    drive_chunk::Chunk chunk;
    drive_chunk::begin(left, right, l[first], r[first], chunk);
    drive_chunk::shape(left, right, l + first, r + first, frames, chunk);
    // May overwrite l and r, since shape has already read the stretch's inputs.
    drive_chunk::sums(chunk, 0, frames, trim, l + first, r + first);
    drive_chunk::finish(left, right, frames, chunk);
  }
}
#else
void drivePairBlock(DriveNode& left, DriveNode& right, double* l, double* r, int count,
                    double trim) {
  for (int i = 0; i < count; ++i) {
    const StereoPair driven = drivePairTick(left, right, l[i], r[i]);
    l[i] = driven.left * trim;
    r[i] = driven.right * trim;
  }
}
#endif
