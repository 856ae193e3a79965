// Runs interleaved stereo audio through the Brisquelle bundle as a VST 3 host does, a block at a
// time from a source to a sink.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "render_options.h"

// Fills `stereo` (room for 2 × `frames` floats) with up to `frames` frames; `got` is short only at
// the end of the input. False, with the reason in `error`, when the input cannot be read.
using RenderSource =
    std::function<bool(float* stereo, std::size_t frames, std::size_t& got, std::string& error)>;
// Takes `frames` frames of interleaved output; false, with the reason in `error`, when it cannot.
using RenderSink = std::function<bool(const float* stereo, std::size_t frames, std::string& error)>;

// Loads the bundle; renders everything `source` gives at `sampleRate` followed by `tailFrames`
// frames of silence, with the options' preset and parameter settings applied before the first
// frame, and hands the output to `sink` with the reported latency (`latency`) removed. False, with
// the reason in `error`, when the bundle does not load, the plug-in refuses, or source or sink
// fail.
bool renderThroughPlugin(const RenderOptions& options, int sampleRate, std::size_t tailFrames,
                         const RenderSource& source, const RenderSink& sink, unsigned& latency,
                         std::string& error);
