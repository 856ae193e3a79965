// The built-in demo: a few plucked notes and two clicks, stereo at 48 kHz, so the echoes,
// their ping-pong and the bloom are easy to hear.
#pragma once

#include <vector>

// Interleaved stereo samples.
std::vector<float> demoSignal();
