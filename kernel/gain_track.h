// A gain over the frames of a block: one value per frame while its smoother moves, or the one
// value of a settled smoother for every frame. Stages read both alike.
#pragma once

#include "hot_inline.h"

struct GainTrack {
  const double* values;
  int mask;  // -1: a value per frame; 0: values[0] for every frame

  TARNU_HOT_INLINE double at(int frame) const { return values[frame & mask]; }
};
