// The reverb pair's stages, and the pair run over a block chunk by chunk.
#include "reverb_pair_stages.h"

#include <cstddef>

#include "kernel_isa.h"
#include "reverb_rings.h"

using stereo::Lanes;

namespace {

constexpr int COMB_RINGS = 2 * REVERB_PAIR_COMBS;

// The combs of both nodes, 2 * comb + node: the pairs the baseline's lanes take.
void combRings(ReverbNode& l, ReverbNode& r, Ring* rings) {
  ReverbNode* nodes[2] = {&l, &r};
  for (int node = 0; node < 2; ++node) {
    ReverbNode& n = *nodes[node];
    rings[0 + node] = ringOf(n.comb1, n.comb1Index);
    rings[2 + node] = ringOf(n.comb2, n.comb2Index);
    rings[4 + node] = ringOf(n.comb3, n.comb3Index);
    rings[6 + node] = ringOf(n.comb4, n.comb4Index);
  }
}

// Comb k of the node (0 left, 1 right) in the chunk's rows.
constexpr int lane(int comb, int node) { return REVERB_PAIR_COMBS * node + comb; }

int shortestRing(const ReverbNode& n) {
  const std::size_t lengths[] = {n.comb1.length, n.comb2.length,    n.comb3.length,
                                 n.comb4.length, n.allpass1.length, n.allpass2.length};
  std::size_t shortest = lengths[0];
  for (std::size_t length : lengths) shortest = length < shortest ? length : shortest;
  return static_cast<int>(shortest);
}

}  // namespace

int reverbPairChunkFrames(const ReverbNode& l, const ReverbNode& r, int wanted) {
  int frames = wanted < REVERB_PAIR_CHUNK ? wanted : REVERB_PAIR_CHUNK;
  const int shortestL = shortestRing(l);
  const int shortestR = shortestRing(r);
  if (shortestL < frames) frames = shortestL;
  return shortestR < frames ? shortestR : frames;
}

void reverbPairReadCombs(ReverbNode& l, ReverbNode& r, ReverbPairChunk& chunk) {
#if TARNU_KERNEL_AVX2
  if (kernelUsesAvx2()) {
    reverbPairReadCombsAvx2(l, r, chunk);
    return;
  }
#endif
  Ring rings[COMB_RINGS];
  combRings(l, r, rings);
  for (int done = 0; done < chunk.frames;) {
    float* p[COMB_RINGS];
    const int run = stretch(rings, done, chunk.frames, p);
    for (int j = 0; j < run; ++j) {
      float* out = chunk.combOut[done + j];
      const Lanes o1 = stereo::loadFloats(p[0] + j, p[1] + j);
      const Lanes o2 = stereo::loadFloats(p[2] + j, p[3] + j);
      const Lanes o3 = stereo::loadFloats(p[4] + j, p[5] + j);
      const Lanes o4 = stereo::loadFloats(p[6] + j, p[7] + j);
      stereo::storeFloats(out + lane(0, 0), out + lane(0, 1), o1);
      stereo::storeFloats(out + lane(1, 0), out + lane(1, 1), o2);
      stereo::storeFloats(out + lane(2, 0), out + lane(2, 1), o3);
      stereo::storeFloats(out + lane(3, 0), out + lane(3, 1), o4);
      stereo::store(chunk.sums + 2 * (done + j),
                    (((o1 + o2) + o3) + o4) * stereo::splat(REVERB_COMB_OUTPUT_GAIN));
    }
    done += run;
  }
}

void reverbPairAllpasses(ReverbNode& l, ReverbNode& r, const ReverbPairChunk& chunk,
                         const double* x, double* y) {
#if TARNU_KERNEL_AVX2
  if (kernelUsesAvx2()) {
    reverbPairAllpassesAvx2(l, r, chunk, x, y);
    return;
  }
#endif
  const int frames = chunk.frames;
  const Ring rings[4] = {ringOf(l.allpass1, l.allpass1Index), ringOf(r.allpass1, r.allpass1Index),
                         ringOf(l.allpass2, l.allpass2Index), ringOf(r.allpass2, r.allpass2Index)};
  const Lanes feedback = stereo::splat(REVERB_ALLPASS_FEEDBACK);
  const Lanes mix = stereo::make(l.mix, r.mix);
  const Lanes dry = stereo::splat(1) - mix;
  for (int done = 0; done < frames;) {
    float* p[4];
    const int run = stretch(rings, done, frames, p);
    for (int j = 0; j < run; ++j) {
      const int f = 2 * (done + j);
      const Lanes sum = stereo::load(chunk.sums + f);
      const Lanes y1 = stereo::loadFloats(p[0] + j, p[1] + j);
      stereo::storeFloats(p[0] + j, p[1] + j, feedback * y1 + sum);
      const Lanes ap1 = y1 - sum;
      const Lanes y2 = stereo::loadFloats(p[2] + j, p[3] + j);
      stereo::storeFloats(p[2] + j, p[3] + j, feedback * y2 + ap1);
      const Lanes q = y2 - ap1;
      stereo::store(y + f, q * mix + dry * stereo::load(x + f));
    }
    done += run;
  }
  advance(rings, frames);
}

void reverbPairOutputs(ReverbNode& l, ReverbNode& r, ReverbPairChunk& chunk, const double* x,
                       double* y) {
  reverbPairReadCombs(l, r, chunk);
  reverbPairAllpasses(l, r, chunk, x, y);
}

void reverbPairWriteCombs(ReverbNode& l, ReverbNode& r, const ReverbPairChunk& chunk,
                          const double* x) {
#if TARNU_KERNEL_AVX2
  if (kernelUsesAvx2()) {
    reverbPairWriteCombsAvx2(l, r, chunk, x);
    return;
  }
#endif
  Ring rings[COMB_RINGS];
  combRings(l, r, rings);
  const Lanes gain = stereo::splat(REVERB_INPUT_GAIN);
  const Lanes feedback = stereo::make(l.feedback, r.feedback);
  for (int done = 0; done < chunk.frames;) {
    float* p[COMB_RINGS];
    const int run = stretch(rings, done, chunk.frames, p);
    for (int j = 0; j < run; ++j) {
      const float* s = chunk.store[done + j];
      const Lanes a = gain * stereo::load(x + 2 * (done + j));
      for (int k = 0; k < REVERB_PAIR_COMBS; ++k) {
        const Lanes store = stereo::loadFloats(s + lane(k, 0), s + lane(k, 1));
        stereo::storeFloats(p[2 * k] + j, p[2 * k + 1] + j, a + store * feedback);
      }
    }
    done += run;
  }
  advance(rings, chunk.frames);
}

ReverbPairDamping::ReverbPairDamping(const ReverbNode& l, const ReverbNode& r)
    : store{stereo::make(l.comb1Store, r.comb1Store), stereo::make(l.comb2Store, r.comb2Store),
            stereo::make(l.comb3Store, r.comb3Store), stereo::make(l.comb4Store, r.comb4Store)},
      damping(stereo::make(l.damping, r.damping)),
      keep(stereo::splat(1) - damping) {}

void ReverbPairDamping::finish(ReverbNode& l, ReverbNode& r) const {
  l.comb1Store = stereo::left(store[0]);
  r.comb1Store = stereo::right(store[0]);
  l.comb2Store = stereo::left(store[1]);
  r.comb2Store = stereo::right(store[1]);
  l.comb3Store = stereo::left(store[2]);
  r.comb3Store = stereo::right(store[2]);
  l.comb4Store = stereo::left(store[3]);
  r.comb4Store = stereo::right(store[3]);
}

void reverbPairBlock(ReverbNode& l, ReverbNode& r, double* left, double* right, int count) {
  ReverbPairChunk chunk;
  alignas(16) double frames[2 * REVERB_PAIR_CHUNK];
  for (int done = 0; done < count;) {
    chunk.frames = reverbPairChunkFrames(l, r, count - done);
    for (int j = 0; j < chunk.frames; ++j) {
      frames[2 * j] = left[done + j];
      frames[2 * j + 1] = right[done + j];
    }
    reverbPairReadCombs(l, r, chunk);
    ReverbPairDamping damping(l, r);
    for (int j = 0; j < chunk.frames; ++j) damping.step(chunk, j);
    damping.finish(l, r);
    // The combs and the allpasses share no ring: the comb writes take the inputs first, and the
    // allpasses then overwrite them, as in the echo's reverb stage.
    reverbPairWriteCombs(l, r, chunk, frames);
    reverbPairAllpasses(l, r, chunk, frames, frames);
    for (int j = 0; j < chunk.frames; ++j) {
      left[done + j] = frames[2 * j];
      right[done + j] = frames[2 * j + 1];
    }
    done += chunk.frames;
  }
}
