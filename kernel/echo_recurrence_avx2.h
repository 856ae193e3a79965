// The echo's recurrences with the bloom's damping beside them, in AVX2: for machines with AVX2.
#pragma once

#include "cross_feed_line_stages.h"
#include "echo_processor.h"
#include "echo_stages.h"
#include "reverb_pair_stages.h"

// The line's writes and the follower's levels as the recurrence stage takes them, and the damping
// states of the bloom and (when `verb` is not null) of the reverb stage as the damping stage
// leaves them, their comb reads taken beforehand.
void recurrencesWithDampingAvx2(BrisquelleState& state, const EchoSmoothed& s, int frames,
                                const double* input, const double* wet, const double* mono,
                                double* level, ReverbPairChunk& bloom, ReverbPairChunk* verb);
