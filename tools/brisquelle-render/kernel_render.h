// Runs interleaved stereo audio through one echo instance, via the kernel's entry points.
#pragma once

#include <string>
#include <vector>

// Renders `input` (interleaved stereo, 48 kHz) followed by `tailFrames` frames of silence at the
// echo's defaults. False, with the reason in `error`, when the kernel refuses.
bool renderThroughKernel(const std::vector<float>& input, std::size_t tailFrames, std::vector<float>& output,
                         std::string& error);
