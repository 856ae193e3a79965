// The echo run over a piece of a block as stages: each stage a loop over the piece's frames,
// feeding only the stages after it, so every node sees the samples it would see frame by frame,
// in the same order, and the output bits are those of the frame-by-frame chain.
#pragma once

#include "echo_chain.h"
#include "echo_processor.h"
#include "gain_track.h"

// The most frames a piece holds.
constexpr int ECHO_PIECE_FRAMES = static_cast<int>(BRISQUELLE_MAX_FRAMES);

// The six smoothed values over a piece, with the width node's weights they give: a value per
// frame while the smoothers move (mask -1), or only the first entries (mask 0) when they have
// settled.
struct EchoSmoothed {
  double dry[ECHO_PIECE_FRAMES];
  double wet[ECHO_PIECE_FRAMES];
  double master[ECHO_PIECE_FRAMES];
  double straight[ECHO_PIECE_FRAMES];
  double cross[ECHO_PIECE_FRAMES];
  double same[ECHO_PIECE_FRAMES];
  double opposite[ECHO_PIECE_FRAMES];
  int mask;

  GainTrack track(const double* values) const { return GainTrack{values, mask}; }
};

// The small stages two frames to a register, for machines with AVX2; the bits of the baseline's.
void echoInputStageAvx2(const BrisquelleState& state, const EchoBlock& piece, double* in,
                        double* mono, double* feed);
void echoWidthStageAvx2(const EchoSmoothed& s, int frames, const double* wet, double* wide);
void echoMixStageAvx2(const BrisquelleState& state, const EchoSmoothed& s, int frames,
                      const double* level, const double* in, double* signal);
void echoOutputStageAvx2(const EchoSmoothed& s, const EchoBlock& piece, const double* signal);

// True when the piece may run as stages: the delay line's stage conditions hold and no input
// sample is large enough to overflow its feedback filters. Otherwise the frame-by-frame chain,
// whose line writes guard against a non-finite value, runs the piece.
bool echoStagesHold(const BrisquelleState& state, const EchoBlock& piece);

void runEchoStages(BrisquelleState& state, const EchoBlock& piece);
