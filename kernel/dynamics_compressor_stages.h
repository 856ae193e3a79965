// The linked compressor pair run over a piece in stages: the detector's level in dB, the wanted
// reduction, the reduction's smoothing (the one chain from frame to frame), the gain. The two
// compressors always hold the same settings and state and see one linked detector, so their
// gains are equal: the left node computes it and the right node's state follows. The bits are
// those of dynamicsCompressorNodeTick on each node, frame after frame.
#pragma once

#include "dynamics_compressor_node.h"

// Signals are stereo frames: signal[2 i] the left sample of frame i, signal[2 i + 1] the right.
void compressorPairStage(DynamicsCompressorNode& l, DynamicsCompressorNode& r, int frames,
                         double* signal);

// The whole pair over the piece in AVX2 lanes, four frames at a time: levels, wanted reductions
// and gains in lanes around the smoothing, in one loop so the smoothing's chain overlaps the
// lanes' work. For a curve with a knee (the echo's always has one); the bits of the baseline's.
void compressorPairAvx2(DynamicsCompressorNode& node, const DynamicsCompressorCurve& curve,
                        int frames, double* signal);
