// The echo run over a piece of a block as stages: each stage a loop over the piece's frames,
// feeding only the stages after it, so every node sees the samples it would see frame by frame,
// in the same order, and the output bits are those of the frame-by-frame chain.
#pragma once

#include "echo_chain.h"
#include "echo_processor.h"

// True when the piece may run as stages: the delay line's stage conditions hold and no input
// sample is large enough to overflow its feedback filters. Otherwise the frame-by-frame chain,
// whose line writes guard against a non-finite value, runs the piece.
bool echoStagesHold(const BrisquelleState& state, const EchoBlock& piece);

void runEchoStages(BrisquelleState& state, const EchoBlock& piece);
