// Runs interleaved stereo audio through the Brisquelle bundle as a VST 3 host does.
#pragma once

#include <string>
#include <vector>

#include "render_options.h"

struct RenderOutcome {
  std::vector<float> output;  // interleaved stereo, latency removed
  unsigned latency = 0;       // host frames the plug-in reported and the render dropped
};

// Renders `input` (interleaved stereo at `sampleRate`) followed by `tailFrames` frames of
// silence, with the options' preset and parameter settings applied before the first frame.
// False, with the reason in `error`, when the bundle does not load or the plug-in refuses.
bool renderThroughPlugin(const RenderOptions& options, const std::vector<float>& input, int sampleRate,
                         std::size_t tailFrames, RenderOutcome& outcome, std::string& error);
