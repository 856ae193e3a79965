// The delay line's stages in AVX2 lanes, the bits of the baseline ones: for machines with AVX2.
#pragma once

#include "cross_feed_line.h"

void crossFeedLineModulationAvx2(CrossFeedLine& line, int frames, double* mod);
// The reads of a block in which both fades have finished.
void crossFeedLineReadsAvx2(CrossFeedLine& line, int frames, const double* mod, double* wet);
