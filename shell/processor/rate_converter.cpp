// The host-rate converter: 32 taps, 1024 phases each way; all positions are exact integers.
#include "processor/rate_converter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace tarnu {
namespace {

__extension__ typedef unsigned __int128 u128;
__extension__ typedef __int128 i128;

constexpr double kPi = 3.14159265358979323846;

i128 floorDiv(i128 x, i128 d) {
  i128 q = x / d;
  if (x % d != 0 && x < 0) --q;
  return q;
}

std::unique_ptr<float[]> zeroed(uint64_t count) { return std::unique_ptr<float[]>(new (std::nothrow) float[count]()); }

// Drops `frames` frames from the front of both channels of a two-channel FIFO.
void dropFront(float* fifo, uint64_t capacity, uint64_t fill, uint64_t frames) {
  const uint64_t keep = fill - frames;
  if (keep) {
    std::memmove(fifo, fifo + frames, keep * sizeof(float));
    std::memmove(fifo + capacity, fifo + capacity + frames, keep * sizeof(float));
  }
}

// One filtered sample: taps at frames centre-15 .. centre+16 of a channel holding frames
// [start, start + fill), clamped into that range, divided by the sum of the taps.
float filtered(const float* channel, uint64_t start, uint64_t fill, int64_t centre, const float* row, double rowSum) {
  const int64_t first = centre - 15;
  const int64_t lo = static_cast<int64_t>(start);
  const int64_t hi = lo + static_cast<int64_t>(fill) - 1;
  if (rowSum == 0.0) return channel[std::clamp(centre, lo, hi) - lo];
  double acc = 0.0;
  if (first >= lo && first + RateConverter::kTaps - 1 <= hi) {
    const float* x = channel + (first - lo);
    for (int t = 0; t < RateConverter::kTaps; ++t) acc += static_cast<double>(row[t]) * static_cast<double>(x[t]);
  } else {
    for (int t = 0; t < RateConverter::kTaps; ++t)
      acc += static_cast<double>(row[t]) * static_cast<double>(channel[std::clamp(first + t, lo, hi) - lo]);
  }
  return static_cast<float>(acc / rowSum);
}

void rowSums(const float* table, double* sums) {
  for (int p = 0; p < RateConverter::kPhases; ++p) {
    double s = 0.0;
    for (int t = 0; t < RateConverter::kTaps; ++t) s += static_cast<double>(table[p * RateConverter::kTaps + t]);
    sums[p] = s;
  }
}

}  // namespace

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
      for (int t = 0; t < RateConverter::kTaps; ++t) row[t] = static_cast<float>(static_cast<double>(row[t]) / sum);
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
  if (!in || !out || !kin || !inTable || !outTable) return false;

  const double ratio = (static_cast<double>(r.num) / static_cast<double>(r.den)) / kKernelSampleRate;
  buildPolyphaseTable(inTable.get(), std::min(1.0 / ratio, 1.0));
  buildPolyphaseTable(outTable.get(), std::min(ratio, 1.0));
  rowSums(inTable.get(), inputRowSums);
  rowSums(outTable.get(), outputRowSums);

  rate = r;
  fifoFrames = frames;
  inputFifo = std::move(in);
  outputFifo = std::move(out);
  kernelInput = std::move(kin);
  inputFilterTable = std::move(inTable);
  outputFilterTable = std::move(outTable);
  resetPositions();
  return true;
}

void RateConverter::resetPositions() {
  inputFifoFill = outputFifoFill = 0;
  kernelInputPosition = inputFifoStart = outputFifoStart = 0;
  hostOutputPosition = hostBlockStart = kernelChunkPosition = 0;
}

uint64_t RateConverter::kernelFrameOfHostFrame(uint64_t hostFrame) const {
  return static_cast<uint64_t>((static_cast<u128>(hostFrame) * 48000u * rate.den + rate.num / 2) / rate.num);
}

void RateConverter::trimOutputHistory() {
  const i128 x = (static_cast<i128>(hostOutputPosition) - kHostGuardFrames) * 48000 * static_cast<i128>(rate.den);
  const i128 k0 = floorDiv(x, static_cast<i128>(rate.num)) - kKernelGuardFrames;
  const i128 k1 = k0 > 16 ? k0 - 16 : 0;
  if (static_cast<i128>(outputFifoStart) < k1) {
    const uint64_t drop = std::min(static_cast<uint64_t>(k1 - static_cast<i128>(outputFifoStart)), outputFifoFill);
    dropFront(outputFifo.get(), fifoFrames, outputFifoFill, drop);
    outputFifoFill -= drop;
    outputFifoStart += drop;
  }
}

bool RateConverter::beginBlock(const float* const* inputs, int inputChannels, int frames, uint32_t* kernelFrames) {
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
  if (left) std::memcpy(l, left, n * sizeof(float)); else std::memset(l, 0, n * sizeof(float));
  if (right) std::memcpy(r, right, n * sizeof(float)); else std::memset(r, 0, n * sizeof(float));
  inputFifoFill += n;

  const uint64_t heldEnd = inputFifoStart + inputFifoFill;
  const float* inL = inputFifo.get();
  const float* inR = inputFifo.get() + fifoFrames;
  float* outL = kernelInput.get();
  float* outR = kernelInput.get() + fifoFrames;
  uint64_t produced = 0;
  while (produced < fifoFrames) {
    const u128 pos = static_cast<u128>(kernelInputPosition) * rate.num;
    const uint64_t whole = static_cast<uint64_t>(pos / kernelDen);
    const u128 rem = pos % kernelDen;
    if (whole + 16 >= heldEnd) break;
    const uint64_t phase = static_cast<uint64_t>((rem * 1024u + static_cast<u128>(24000u) * rate.den) / kernelDen);
    const int p = static_cast<int>(std::min<uint64_t>(phase, kPhases - 1));
    const float* row = inputFilterTable.get() + p * kTaps;
    const int64_t centre = static_cast<int64_t>(whole);
    outL[produced] = filtered(inL, inputFifoStart, inputFifoFill, centre, row, inputRowSums[p]);
    outR[produced] = filtered(inR, inputFifoStart, inputFifoFill, centre, row, inputRowSums[p]);
    ++kernelInputPosition;
    ++produced;
  }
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
  const float* held[2] = {outputFifo.get(), outputFifo.get() + fifoFrames};
  const int64_t heldStart = static_cast<int64_t>(outputFifoStart);
  const int64_t heldEnd = heldStart + static_cast<int64_t>(outputFifoFill);
  for (int i = 0; i < frames; ++i) {
    const i128 x = (static_cast<i128>(hostOutputPosition) + i - kHostGuardFrames) * perHost;
    const i128 whole = floorDiv(x, num);
    const i128 rem = x - whole * num;
    const int64_t a = static_cast<int64_t>(whole) - kKernelGuardFrames;
    const uint64_t phase = static_cast<uint64_t>((rem * 1024 + num / 2) / num);
    const int p = static_cast<int>(std::min<uint64_t>(phase, kPhases - 1));
    const bool available = a >= 0 && a >= heldStart && a + 16 < heldEnd;
    const float* row = outputFilterTable.get() + p * kTaps;
    float sample[2] = {0.0f, 0.0f};
    if (available)
      for (int c = 0; c < 2; ++c)
        sample[c] = filtered(held[c], outputFifoStart, outputFifoFill, a, row, outputRowSums[p]);
    for (int j = 0; j < outputChannels; ++j)
      if (outputs[j]) outputs[j][i] = sample[j < 2 ? j : 0];
  }
  hostOutputPosition += static_cast<uint64_t>(frames);
  trimOutputHistory();
}

}  // namespace tarnu
