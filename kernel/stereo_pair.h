// A left/right pair of samples, the result of the kernel's two-channel ticks.
#pragma once

struct StereoPair {
  double left;
  double right;
};
