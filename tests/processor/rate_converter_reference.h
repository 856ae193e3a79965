// The host-rate converter written as its formula reads, one frame at a time: the oracle its fast
// paths (rate_converter_filter.h, in every instruction set) are checked against bit for bit.
// Every frame's position and polyphase row are found afresh by exact division, every one of the
// 32 taps is clamped into the held range on its own, and the row's coefficients are widened and
// summed again for each frame. Slow on purpose: nothing here is shared with the converter.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "processor/rate_converter.h"

namespace rate_converter_reference {

__extension__ typedef __int128 i128;

constexpr int kTaps = tarnu::RateConverter::kTaps;
constexpr int kPhases = tarnu::RateConverter::kPhases;

inline i128 floorDiv(i128 x, i128 d) {
  const i128 q = x / d;
  return (x % d != 0 && x < 0) ? q - 1 : q;
}

// Where a converted frame reads: the frame at or before its position, and the table row of the
// position's fraction (rounded to the nearest 1/1024, the last row at most).
struct Position {
  int64_t centre;
  int row;
};

// One filtered sample: Σ c[t]·x[t] / Σ c[t] over the row's taps and the frames centre-15 ..
// centre+16 of `history` (indexed by absolute frame), each clamped into the held frames
// [start, start + fill); the sample at the centre (clamped) when the taps sum to 0. The sum is
// taken as the converter defines it: four partial sums, sum k over the taps t ≡ k (mod 4) in
// order of t, then (sum 0 + sum 1) + (sum 2 + sum 3); the division in double, the result rounded
// to float once.
inline float filtered(const std::vector<float>& history, int64_t start, int64_t fill, Position at,
                      const float* table) {
  const float* row = table + at.row * kTaps;
  const int64_t last = start + fill - 1;
  double sum = 0.0;
  for (int t = 0; t < kTaps; ++t) sum += static_cast<double>(row[t]);
  if (sum == 0.0) return history[static_cast<size_t>(std::clamp(at.centre, start, last))];
  double partial[4] = {0.0, 0.0, 0.0, 0.0};
  for (int t = 0; t < kTaps; ++t) {
    const int64_t frame = std::clamp(at.centre - 15 + t, start, last);
    partial[t % 4] +=
        static_cast<double>(row[t]) * static_cast<double>(history[static_cast<size_t>(frame)]);
  }
  return static_cast<float>(((partial[0] + partial[1]) + (partial[2] + partial[3])) / sum);
}

// Kernel frame k lies at host position k·N / (48000·D); its row is the fraction rounded half up.
inline Position kernelFramePosition(uint64_t k, tarnu::RateFraction rate) {
  const i128 perKernel = static_cast<i128>(48000) * rate.den;
  const i128 x = static_cast<i128>(k) * rate.num;
  const i128 phase = ((x % perKernel) * kPhases + perKernel / 2) / perKernel;
  return {static_cast<int64_t>(x / perKernel),
          static_cast<int>(std::min<i128>(phase, kPhases - 1))};
}

// Host frame P reads the kernel output at (P − 16)·48000·D / N − 20 kernel frames, which may lie
// before the first.
inline Position hostFramePosition(uint64_t p, tarnu::RateFraction rate) {
  const i128 n = static_cast<i128>(rate.num);
  const i128 x = (static_cast<i128>(p) - tarnu::RateConverter::kHostGuardFrames) * 48000 * rate.den;
  const i128 whole = floorDiv(x, n);
  const i128 phase = ((x - whole * n) * kPhases + n / 2) / n;
  return {static_cast<int64_t>(whole) - tarnu::RateConverter::kKernelGuardFrames,
          static_cast<int>(std::min<i128>(phase, kPhases - 1))};
}

// The kernel-rate frames the converter can make from the held host frames [start, start + fill),
// starting at kernel frame `next`: while the last tap of the next frame is held, at most `limit`.
inline void toKernel(const std::vector<float>& left, const std::vector<float>& right, int64_t start,
                     int64_t fill, uint64_t next, uint64_t limit, tarnu::RateFraction rate,
                     const float* table, std::vector<float>& outLeft,
                     std::vector<float>& outRight) {
  outLeft.clear();
  outRight.clear();
  for (uint64_t k = next; outLeft.size() < limit; ++k) {
    const Position at = kernelFramePosition(k, rate);
    if (at.centre + 16 >= start + fill) break;
    outLeft.push_back(filtered(left, start, fill, at, table));
    outRight.push_back(filtered(right, start, fill, at, table));
  }
}

// One host sample of the converted kernel output, held frames [start, start + fill): silent where
// its taps reach past the held frames' end or its position before their start.
inline float toHost(const std::vector<float>& kernel, int64_t start, int64_t fill,
                    uint64_t hostFrame, tarnu::RateFraction rate, const float* table) {
  const Position at = hostFramePosition(hostFrame, rate);
  if (at.centre < 0 || at.centre < start || at.centre + 16 >= start + fill) return 0.0f;
  return filtered(kernel, start, fill, at, table);
}

}  // namespace rate_converter_reference
