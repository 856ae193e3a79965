// Windowed-sinc polyphase conversion between the host rate and the kernel's 48 kHz, both ways,
// driven by exact integer positions so nothing drifts however long the host runs.
#pragma once

#include <cstdint>
#include <memory>

#include "processor/host_rate.h"

namespace tarnu {

// A position whole + rem/den (0 <= rem < den) walked by a fixed step, with the polyphase row
// floor((1024·rem + bias) / den) kept alongside, so the per-sample loops divide nothing.
struct ConverterWalk {
  uint64_t den, stepWhole, stepRem, phaseStepWhole, phaseStepRem;
  int64_t whole;
  uint64_t rem, phase, phaseRem;
};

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
  bool beginBlock(const float* const* inputs, int inputChannels, int frames,
                  uint32_t* kernelFrames);

  // Appends one rendered kernel chunk; false when the output FIFO would overflow.
  bool appendKernelOutput(const float* left, const float* right, uint32_t frames);

  // Converts frames host frames back into the outputs and advances the host positions.
  void endBlock(float* const* outputs, int outputChannels, int frames);

  // The kernel frame of an absolute host frame, rounded half up.
  uint64_t kernelFrameOfHostFrame(uint64_t hostFrame) const;

  const float* kernelInputChannel(int channel) const {
    return kernelInput.get() + (channel ? fifoFrames : 0);
  }

  RateFraction rate{48000, 1};
  // The per-frame loops in AVX2 lanes, where the processor has them (chosen by configure, the same
  // bits as the baseline; TARNU_KERNEL_BASELINE=1 in the environment keeps the baseline).
  bool avx2 = false;
  uint64_t fifoFrames = 0;
  std::unique_ptr<float[]> inputFifo;          // left, then right: fifoFrames each
  std::unique_ptr<float[]> outputFifo;         // left, then right
  std::unique_ptr<float[]> kernelInput;        // left, then right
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
  std::unique_ptr<double[]> inputTaps;  // the tables' coefficients, widened once
  std::unique_ptr<double[]> outputTaps;
  double inputRowSums[kPhases] = {};
  double outputRowSums[kPhases] = {};

  void trimOutputHistory();
};

// The per-frame loops, in each instruction set (rate_converter_filter.h says what they do).
uint64_t filterToKernelBaseline(const float* inL, const float* inR, uint64_t start, uint64_t fill,
                                ConverterWalk& walk, const double* taps, const double* rowSums,
                                float* outL, float* outR, uint64_t limit);
void filterToHostBaseline(const float* heldL, const float* heldR, uint64_t heldStart, uint64_t fill,
                          ConverterWalk& walk, const double* taps, const double* rowSums,
                          float* const* outputs, int outputChannels, int frames);
uint64_t filterToKernelAvx2(const float* inL, const float* inR, uint64_t start, uint64_t fill,
                            ConverterWalk& walk, const double* taps, const double* rowSums,
                            float* outL, float* outR, uint64_t limit);
void filterToHostAvx2(const float* heldL, const float* heldR, uint64_t heldStart, uint64_t fill,
                      ConverterWalk& walk, const double* taps, const double* rowSums,
                      float* const* outputs, int outputChannels, int frames);

// One phase table: row p holds the taps for a target p/1024 of a sample past the tap at 15,
// low-passed at gain (the cut-off as a fraction of the lower rate), each row normalized to sum 1.
void buildPolyphaseTable(float* table, double gain);

}  // namespace tarnu
