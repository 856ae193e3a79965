// Test helper: an owned, prepared echo state and a planar 128-frame block over two buffers.
#pragma once

#include <memory>
#include <vector>

#include "echo_processor.h"

struct EchoStateDeleter {
  void operator()(BrisquelleState* state) const { destroyState(state); }
};
using EchoState = std::unique_ptr<BrisquelleState, EchoStateDeleter>;

inline EchoState makePreparedState() {
  EchoState state(createState());
  if (state) prepare(*state, PrepareConfig{2, 128, 2, 48000});
  return state;
}

struct PlanarBlock {
  std::vector<float> input = std::vector<float>(256, 0.0f);
  std::vector<float> output = std::vector<float>(256, 0.0f);

  AudioBlock block(double offset, double frames) {
    return AudioBlock{128,    frames,
                      offset, Float32View{input.data(), input.size()},
                      2,      Float32View{output.data(), output.size()},
                      2};
  }
};

// Runs `frames` frames through the state 128 at a time; `source(frame, channel)` gives the input
// and `sink(frame, left, right)` receives the output.
template <typename Source, typename Sink>
void runFrames(BrisquelleState& state, long frames, Source source, Sink sink) {
  PlanarBlock io;
  for (long start = 0; start < frames; start += 128) {
    const long n = frames - start < 128 ? frames - start : 128;
    for (long i = 0; i < n; ++i) {
      io.input[i] = source(start + i, 0);
      io.input[128 + i] = source(start + i, 1);
    }
    process(state, io.block(0, static_cast<double>(n)));
    for (long i = 0; i < n; ++i) sink(start + i, io.output[i], io.output[128 + i]);
  }
}
