// The reverb's delay rings seen as plain runs of samples: how far both stage forms (baseline and
// AVX2) may go before a ring wraps, and the positions moved on afterwards. Everything here has
// internal linkage, so the AVX2 file's copy can never stand in for the baseline's at link time.
#pragma once

#include "float32_buffer.h"

namespace {

struct Ring {
  float* samples;
  int length;
  int* position;
};

inline Ring ringOf(Float32Buffer& buffer, int& position) {
  return Ring{buffer.samples.get(), static_cast<int>(buffer.length), &position};
}

// Frames from `done` on, up to `frames`, over which none of the rings wraps; `at` gets each
// ring's position at frame `done`.
template <int N>
int stretch(const Ring (&rings)[N], int done, int frames, float* (&at)[N]) {
  int run = frames - done;
  for (int k = 0; k < N; ++k) {
    int p = *rings[k].position + done;
    if (p >= rings[k].length) p -= rings[k].length;
    if (rings[k].length - p < run) run = rings[k].length - p;
    at[k] = rings[k].samples + p;
  }
  return run;
}

template <int N>
void advance(const Ring (&rings)[N], int frames) {
  for (const Ring& ring : rings) {
    int p = *ring.position + frames;
    if (p >= ring.length) p -= ring.length;
    *ring.position = p;
  }
}

}  // namespace
