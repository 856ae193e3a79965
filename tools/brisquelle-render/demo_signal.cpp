// Plucked strings (Karplus-Strong: a noise burst recirculated through an averaging delay).
#include "demo_signal.h"

#include <cstdint>

namespace {

constexpr int RATE = 48000;

struct Note {
  double startSeconds;
  int period;  // samples per cycle: 48000 / frequency
  float panLeft;
};

// An A minor arpeggio, then a lower answer, then clicks to show the raw echo pattern.
constexpr Note NOTES[] = {{0.00, 218, 0.7f}, {0.40, 183, 0.5f}, {0.80, 145, 0.3f},
                          {1.20, 109, 0.6f}, {2.00, 327, 0.4f}, {2.30, 245, 0.6f}};
constexpr double CLICKS[] = {3.2, 3.9};
constexpr double LENGTH_SECONDS = 4.5;

}  // namespace

std::vector<float> demoSignal() {
  const int frames = static_cast<int>(LENGTH_SECONDS * RATE);
  std::vector<float> out(static_cast<std::size_t>(frames) * 2, 0.0f);
  std::uint32_t noise = 22222u;
  for (const Note& note : NOTES) {
    std::vector<float> ring(static_cast<std::size_t>(note.period));
    for (float& s : ring) {
      noise = noise * 1664525u + 1013904223u;
      s = static_cast<float>(noise >> 8) / 16777216.0f * 1.0f - 0.5f;
    }
    const int start = static_cast<int>(note.startSeconds * RATE);
    std::size_t at = 0;
    for (int f = start; f < frames; ++f) {
      const std::size_t next = at + 1 == ring.size() ? 0 : at + 1;
      const float s = ring[at];
      ring[at] = 0.4985f * (ring[at] + ring[next]);
      at = next;
      out[2 * static_cast<std::size_t>(f)] += s * note.panLeft;
      out[2 * static_cast<std::size_t>(f) + 1] += s * (1.0f - note.panLeft);
    }
  }
  for (double click : CLICKS) {
    const auto f = static_cast<std::size_t>(click * RATE);
    out[2 * f] += 0.7f;
    out[2 * f + 1] += 0.7f;
  }
  return out;
}
