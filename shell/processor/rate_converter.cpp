// The host-rate converter: 32 taps, 1024 phases each way; all positions are exact integers.
#include "processor/rate_converter.h"

#include "processor/rate_converter_filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "avx2_switch.h"

namespace tarnu {
namespace {

__extension__ typedef __int128 i128;

constexpr double kPi = 3.14159265358979323846;

i128 floorDiv(i128 x, i128 d) {
  i128 q = x / d;
  if (x % d != 0 && x < 0) --q;
  return q;
}

std::unique_ptr<float[]> zeroed(uint64_t count) {
  return std::unique_ptr<float[]>(new (std::nothrow) float[count]());
}

// Drops `frames` frames from the front of both channels of a two-channel FIFO.
void dropFront(float* fifo, uint64_t capacity, uint64_t fill, uint64_t frames) {
  const uint64_t keep = fill - frames;
  if (keep) {
    std::memmove(fifo, fifo + frames, keep * sizeof(float));
    std::memmove(fifo + capacity, fifo + capacity + frames, keep * sizeof(float));
  }
}

// The stored float coefficients as doubles (exact), and each row's sum, for the per-sample loops.
void widen(const float* table, double* wide, double* sums) {
  for (int p = 0; p < RateConverter::kPhases; ++p) {
    double s = 0.0;
    for (int t = 0; t < RateConverter::kTaps; ++t) {
      const double c = static_cast<double>(table[p * RateConverter::kTaps + t]);
      wide[p * RateConverter::kTaps + t] = c;
      s += c;
    }
    sums[p] = s;
  }
}

}  // namespace

uint64_t filterToKernelBaseline(const float* inL, const float* inR, uint64_t start, uint64_t fill,
                                ConverterWalk& walk, const double* taps, const double* rowSums,
                                float* outL, float* outR, uint64_t limit) {
  return filterToKernel(inL, inR, start, fill, walk, taps, rowSums, outL, outR, limit);
}

void filterToHostBaseline(const float* heldL, const float* heldR, uint64_t heldStart, uint64_t fill,
                          ConverterWalk& walk, const double* taps, const double* rowSums,
                          float* const* outputs, int outputChannels, int frames) {
  filterToHost(heldL, heldR, heldStart, fill, walk, taps, rowSums, outputs, outputChannels, frames);
}

void buildPolyphaseTable(float* table, double gain) {
  for (int p = 0; p < RateConverter::kPhases; ++p) {
    float* row = table + p * RateConverter::kTaps;
    double sum = 0.0;
    for (int t = 0; t < RateConverter::kTaps; ++t) {
      const double x = gain * (static_cast<double>(p) / 1024.0 - static_cast<double>(t - 15));
      const double sinc = std::fabs(x) < 0.000000000001 ? 1.0 : std::sin(kPi * x) / (kPi * x);
      const double w = 0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(t) / 31.0);
      const double c = w * gain * sinc;
      row[t] = static_cast<float>(c);
      sum += c;
    }
    if (sum != 0.0)
      for (int t = 0; t < RateConverter::kTaps; ++t)
        row[t] = static_cast<float>(static_cast<double>(row[t]) / sum);
  }
}

uint64_t RateConverter::fifoFramesFor(RateFraction r, int maxBlock) {
  const u128 block = static_cast<u128>(maxBlock > 0 ? maxBlock : 0);
  const u128 q = (block * 48000u * r.den + r.num - 1) / r.num;
  const u128 frames = std::max(q + 64, block * 3 + 8);
  return frames > static_cast<u128>(UINT64_MAX) ? UINT64_MAX : static_cast<uint64_t>(frames);
}

bool RateConverter::configure(RateFraction r, int maxBlock) {
  const uint64_t frames = fifoFramesFor(r, maxBlock);
  if (frames > kMaxFifoFrames) return false;
  std::unique_ptr<float[]> in = zeroed(2 * frames);
  std::unique_ptr<float[]> out = zeroed(2 * frames);
  std::unique_ptr<float[]> kin = zeroed(2 * frames);
  std::unique_ptr<float[]> inTable = zeroed(kPhases * kTaps);
  std::unique_ptr<float[]> outTable = zeroed(kPhases * kTaps);
  std::unique_ptr<double[]> inWide(new (std::nothrow) double[kPhases * kTaps]);
  std::unique_ptr<double[]> outWide(new (std::nothrow) double[kPhases * kTaps]);
  if (!in || !out || !kin || !inTable || !outTable || !inWide || !outWide) return false;

  const double ratio =
      (static_cast<double>(r.num) / static_cast<double>(r.den)) / kKernelSampleRate;
  buildPolyphaseTable(inTable.get(), std::min(1.0 / ratio, 1.0));
  buildPolyphaseTable(outTable.get(), std::min(ratio, 1.0));
  widen(inTable.get(), inWide.get(), inputRowSums);
  widen(outTable.get(), outWide.get(), outputRowSums);

  rate = r;
  avx2 = avx2PathsChosen();
  fifoFrames = frames;
  inputFifo = std::move(in);
  outputFifo = std::move(out);
  kernelInput = std::move(kin);
  inputFilterTable = std::move(inTable);
  outputFilterTable = std::move(outTable);
  inputTaps = std::move(inWide);
  outputTaps = std::move(outWide);
  resetPositions();
  return true;
}

void RateConverter::resetPositions() {
  inputFifoFill = outputFifoFill = 0;
  kernelInputPosition = inputFifoStart = outputFifoStart = 0;
  hostOutputPosition = hostBlockStart = kernelChunkPosition = 0;
}

uint64_t RateConverter::kernelFrameOfHostFrame(uint64_t hostFrame) const {
  return static_cast<uint64_t>((static_cast<u128>(hostFrame) * 48000u * rate.den + rate.num / 2) /
                               rate.num);
}

void RateConverter::trimOutputHistory() {
  const i128 x = (static_cast<i128>(hostOutputPosition) - kHostGuardFrames) * 48000 *
                 static_cast<i128>(rate.den);
  const i128 k0 = floorDiv(x, static_cast<i128>(rate.num)) - kKernelGuardFrames;
  const i128 k1 = k0 > 16 ? k0 - 16 : 0;
  if (static_cast<i128>(outputFifoStart) < k1) {
    const uint64_t drop =
        std::min(static_cast<uint64_t>(k1 - static_cast<i128>(outputFifoStart)), outputFifoFill);
    dropFront(outputFifo.get(), fifoFrames, outputFifoFill, drop);
    outputFifoFill -= drop;
    outputFifoStart += drop;
  }
}

bool RateConverter::beginBlock(const float* const* inputs, int inputChannels, int frames,
                               uint32_t* kernelFrames) {
  *kernelFrames = 0;
  const u128 kernelDen = static_cast<u128>(48000u) * rate.den;

  // Keep 16 host frames of history behind the next kernel sample's position.
  const u128 nextHost = static_cast<u128>(kernelInputPosition) * rate.num / kernelDen;
  const uint64_t h0 = nextHost > 16 ? static_cast<uint64_t>(nextHost - 16) : 0;
  if (inputFifoStart < h0) {
    const uint64_t drop = std::min(h0 - inputFifoStart, inputFifoFill);
    dropFront(inputFifo.get(), fifoFrames, inputFifoFill, drop);
    inputFifoFill -= drop;
    inputFifoStart += drop;
  }
  trimOutputHistory();

  const uint64_t n = static_cast<uint64_t>(frames);
  if (inputFifoFill + n > fifoFrames) return false;
  const float* left = inputs && inputChannels >= 1 ? inputs[0] : nullptr;
  const float* right = inputs && inputChannels >= 2 ? inputs[1] : nullptr;
  float* l = inputFifo.get() + inputFifoFill;
  float* r = inputFifo.get() + fifoFrames + inputFifoFill;
  if (left)
    std::memcpy(l, left, n * sizeof(float));
  else
    std::memset(l, 0, n * sizeof(float));
  if (right)
    std::memcpy(r, right, n * sizeof(float));
  else
    std::memset(r, 0, n * sizeof(float));
  inputFifoFill += n;

  // The host position of kernel frame k is k·N / (48000·D): found exactly once per block, then
  // stepped by N per kernel frame.
  const u128 begin = static_cast<u128>(kernelInputPosition) * rate.num;
  ConverterWalk walk =
      makeWalk(48000u * rate.den, rate.num, 24000u * rate.den,
               static_cast<int64_t>(begin / kernelDen), static_cast<uint64_t>(begin % kernelDen));
  const float* inL = inputFifo.get();
  const float* inR = inputFifo.get() + fifoFrames;
  float* outL = kernelInput.get();
  float* outR = kernelInput.get() + fifoFrames;
  const uint64_t produced = (avx2 ? filterToKernelAvx2 : filterToKernelBaseline)(
      inL, inR, inputFifoStart, inputFifoFill, walk, inputTaps.get(), inputRowSums, outL, outR,
      fifoFrames);
  kernelInputPosition += produced;
  *kernelFrames = static_cast<uint32_t>(produced);
  return true;
}

bool RateConverter::appendKernelOutput(const float* left, const float* right, uint32_t frames) {
  if (outputFifoFill + frames > fifoFrames) return false;
  std::memcpy(outputFifo.get() + outputFifoFill, left, frames * sizeof(float));
  std::memcpy(outputFifo.get() + fifoFrames + outputFifoFill, right, frames * sizeof(float));
  outputFifoFill += frames;
  kernelChunkPosition += frames;
  return true;
}

void RateConverter::endBlock(float* const* outputs, int outputChannels, int frames) {
  hostBlockStart += static_cast<uint64_t>(frames);
  const i128 num = static_cast<i128>(rate.num);
  const i128 perHost = static_cast<i128>(48000) * static_cast<i128>(rate.den);
  // The kernel position of host frame P is (P − 16)·48000·D / N − 20: found exactly for the
  // block's first frame, then stepped by 48000·D per host frame.
  const i128 x0 = (static_cast<i128>(hostOutputPosition) - kHostGuardFrames) * perHost;
  const i128 whole0 = floorDiv(x0, num);
  ConverterWalk walk =
      makeWalk(rate.num, static_cast<uint64_t>(perHost), rate.num / 2, static_cast<int64_t>(whole0),
               static_cast<uint64_t>(x0 - whole0 * num));
  (avx2 ? filterToHostAvx2 : filterToHostBaseline)(
      outputFifo.get(), outputFifo.get() + fifoFrames, outputFifoStart, outputFifoFill, walk,
      outputTaps.get(), outputRowSums, outputs, outputChannels, frames);
  hostOutputPosition += static_cast<uint64_t>(frames);
  trimOutputHistory();
}

}  // namespace tarnu
