// Windowed-sinc polyphase conversion between the host rate and the kernel's 48 kHz, both ways,
// driven by exact integer positions so nothing drifts however long the host runs.
#pragma once

#include <cstdint>
#include <memory>

#include "processor/host_rate.h"

namespace tarnu {

class RateConverter {
 public:
  static constexpr int kTaps = 32;
  static constexpr int kPhases = 1024;
  static constexpr uint64_t kMaxFifoFrames = 1048576;
  static constexpr int64_t kHostGuardFrames = 16;    // host frames of look-ahead on the way in
  static constexpr int64_t kKernelGuardFrames = 20;  // kernel frames of look-ahead on the way back

  // Frames per channel each buffer needs for blocks of up to maxBlock host frames (saturating).
  static uint64_t fifoFramesFor(RateFraction rate, int maxBlock);

  // Builds buffers and tables for the rate; fifoFramesFor must fit kMaxFifoFrames. Allocation
  // failure returns false and keeps the previous buffers. Positions and fills start at 0.
  bool configure(RateFraction rate, int maxBlock);

  // Zeroes every fill and position.
  void resetPositions();

  // Takes one host block in (trimming history first) and converts what it can to the kernel rate:
  // *kernelFrames frames are then ready in kernelInput. False when the input FIFO would overflow.
  bool beginBlock(const float* const* inputs, int inputChannels, int frames, uint32_t* kernelFrames);

  // Appends one rendered kernel chunk; false when the output FIFO would overflow.
  bool appendKernelOutput(const float* left, const float* right, uint32_t frames);

  // Converts frames host frames back into the outputs and advances the host positions.
  void endBlock(float* const* outputs, int outputChannels, int frames);

  // The kernel frame of an absolute host frame, rounded half up.
  uint64_t kernelFrameOfHostFrame(uint64_t hostFrame) const;

  const float* kernelInputChannel(int channel) const { return kernelInput.get() + (channel ? fifoFrames : 0); }

  RateFraction rate{48000, 1};
  uint64_t fifoFrames = 0;
  std::unique_ptr<float[]> inputFifo;    // left, then right: fifoFrames each
  std::unique_ptr<float[]> outputFifo;   // left, then right
  std::unique_ptr<float[]> kernelInput;  // left, then right
  std::unique_ptr<float[]> inputFilterTable;   // kPhases rows of kTaps
  std::unique_ptr<float[]> outputFilterTable;  // kPhases rows of kTaps
  uint64_t inputFifoFill = 0;
  uint64_t outputFifoFill = 0;
  uint64_t kernelInputPosition = 0;
  uint64_t inputFifoStart = 0;
  uint64_t outputFifoStart = 0;
  uint64_t hostOutputPosition = 0;
  uint64_t hostBlockStart = 0;
  uint64_t kernelChunkPosition = 0;

 private:
  std::unique_ptr<double[]> inputTaps;   // the tables' coefficients, widened once
  std::unique_ptr<double[]> outputTaps;
  double inputRowSums[kPhases] = {};
  double outputRowSums[kPhases] = {};

  void trimOutputHistory();
};

// One phase table: row p holds the taps for a target p/1024 of a sample past the tap at 15,
// low-passed at gain (the cut-off as a fraction of the lower rate), each row normalized to sum 1.
void buildPolyphaseTable(float* table, double gain);

}  // namespace tarnu
