// The delay line run over a block in three stages, LFO, reads, then filtered writes, for blocks
// in which no read reaches a sample the same block writes: then every read can be taken before
// the first write, and each stage is a loop of its own. The bits are those of crossFeedLineTick
// frame after frame.
#pragma once

#include "cross_feed_line.h"
#include "gain_track.h"

// True when the next `frames` ticks may run as stages: every read lies at least two samples
// behind the block's first write (the echo's shortest delay, 20 ms less the 6 ms sweep, keeps
// reads 672 samples behind, so this holds unless a delay is set far shorter), and no filter state
// is so large that the writes could overflow it. Feeds must be below CROSS_FEED_SAFE_LEVEL too.
bool crossFeedLineStagesHold(const CrossFeedLine& line, int frames);

// The LFO: each frame's left (sine) and right (cosine) modulation in samples; advances the phase.
void crossFeedLineModulation(CrossFeedLine& line, int frames, double* modL, double* modR);

// Both rings' modulated and crossfaded reads at the block's write positions; advances the fades.
void crossFeedLineReads(CrossFeedLine& line, int frames, const double* modL, const double* modR, double* wetL,
                        double* wetR);

// Feedback of the reads through the four filters, soft clip and write, frame after frame, with the
// straight and crossed gains as the echo's smoothers give them; advances the write position and
// leaves the line's gains and last reads as the last frame set them.
void crossFeedLineWrites(CrossFeedLine& line, int frames, const double* feedL, const double* feedR,
                         const double* wetL, const double* wetR, GainTrack straight, GainTrack cross);
