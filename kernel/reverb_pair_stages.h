// A left and a right reverb node run over a chunk of frames in stages: outputs (comb reads and
// their sums through both allpasses, then the mix), the combs' damping filters frame after frame,
// and comb writes. A chunk is never longer than a node's shortest ring, so no read reaches a
// sample the chunk writes: every comb and allpass read takes a value from before the chunk, and
// only the damping filters carry a value from frame to frame. The bits are those of
// reverbNodeTick on each node, frame after frame.
//
// Signals are stereo frames: x[2 j] the left node's sample of frame j, x[2 j + 1] the right's.
#pragma once

#include "hot_inline.h"
#include "reverb_node.h"
#include "stereo_lanes.h"

constexpr int REVERB_PAIR_CHUNK = 128;
constexpr int REVERB_PAIR_COMBS = 4;

// One chunk's comb reads and damping states, frame-major: [frame][4 * node + comb], the left
// node's four combs, then the right's.
struct ReverbPairChunk {
  alignas(16) float combOut[REVERB_PAIR_CHUNK][2 * REVERB_PAIR_COMBS];
  alignas(16) float store[REVERB_PAIR_CHUNK]
                         [2 * REVERB_PAIR_COMBS];  // each damping state after the frame
  alignas(16) double sums[2 * REVERB_PAIR_CHUNK];  // the comb reads' scaled sums, stereo frames
  int frames;
};

// The longest chunk of at most `wanted` frames the pair can run as stages: no longer than
// REVERB_PAIR_CHUNK or either node's shortest ring.
int reverbPairChunkFrames(const ReverbNode& l, const ReverbNode& r, int wanted);

// The combs' reads for the chunk's frames and their scaled sums, kept in the chunk: they take
// nothing from the chunk's input.
void reverbPairReadCombs(ReverbNode& l, ReverbNode& r, ReverbPairChunk& chunk);

// Each frame's output y from the comb sums and the inputs x: the sums through both allpasses,
// whose rings take their writes and move on, then the mix. y may be x.
void reverbPairAllpasses(ReverbNode& l, ReverbNode& r, const ReverbPairChunk& chunk,
                         const double* x, double* y);

// Both of those.
void reverbPairOutputs(ReverbNode& l, ReverbNode& r, ReverbPairChunk& chunk, const double* x,
                       double* y);

// The combs' writes from the chunk's inputs x and damping states; the comb positions move on.
void reverbPairWriteCombs(ReverbNode& l, ReverbNode& r, const ReverbPairChunk& chunk,
                          const double* x);

// The same in AVX2 lanes, ring by ring four frames at a time: for machines with AVX2.
void reverbPairReadCombsAvx2(ReverbNode& l, ReverbNode& r, ReverbPairChunk& chunk);
void reverbPairAllpassesAvx2(ReverbNode& l, ReverbNode& r, const ReverbPairChunk& chunk,
                             const double* x, double* y);
void reverbPairWriteCombsAvx2(ReverbNode& l, ReverbNode& r, const ReverbPairChunk& chunk,
                              const double* x);

// The eight damping filters of both nodes' combs, stepped once per frame after the chunk's comb
// reads: a chain that a caller may run inside a loop of its own recurrences.
struct ReverbPairDamping {
  ReverbPairDamping(const ReverbNode& l, const ReverbNode& r);

  // One frame: each store := float32(store * damping + (1 - damping) * comb read).
  TARNU_HOT_INLINE void step(ReverbPairChunk& chunk, int frame) {
    for (int k = 0; k < REVERB_PAIR_COMBS; ++k) {
      const float* o = chunk.combOut[frame];
      float* out = chunk.store[frame];
      const stereo::Lanes read = stereo::loadFloats(o + k, o + REVERB_PAIR_COMBS + k);
      store[k] = stereo::float32(store[k] * damping + keep * read);
      stereo::storeFloats(out + k, out + REVERB_PAIR_COMBS + k, store[k]);
    }
  }

  // The stores back into the nodes.
  void finish(ReverbNode& l, ReverbNode& r) const;

  stereo::Lanes store[REVERB_PAIR_COMBS];  // (left, right) per comb
  stereo::Lanes damping;
  stereo::Lanes keep;  // 1 - damping
};
