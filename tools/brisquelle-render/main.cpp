// brisquelle-render: renders a WAV file, or the built-in demo, through the Brisquelle plug-in
// as a VST 3 host would, and writes 32-bit float stereo WAV at the input's rate.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "demo_signal.h"
#include "plugin_render.h"
#include "render_options.h"
#include "wav_files.h"

namespace {

constexpr double TAIL_SECONDS = 3.0;  // lets the echoes ring out after the input ends
constexpr int DEMO_RATE = 48000;

int fail(const std::string& message) {
  std::fprintf(stderr, "brisquelle-render: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(RENDER_USAGE, stdout);
    return 0;
  }
  RenderOptions options;
  std::string error;
  if (!parseRenderOptions(args, TARNU_DEFAULT_BUNDLE, options, error)) {
    std::fprintf(stderr, "brisquelle-render: %s (see brisquelle-render --help)\n", error.c_str());
    return 2;
  }

  // The input is opened before the bundle is loaded, so a bad file is reported first.
  StereoReader reader;
  std::vector<float> demo;
  std::size_t demoAt = 0;
  int rate = DEMO_RATE;
  RenderSource source;
  if (!options.input.empty()) {
    if (!reader.open(options.input, error)) return fail(error);
    rate = reader.sampleRate();
    source = [&reader](float* stereo, std::size_t frames, std::size_t& got, std::string& why) {
      return reader.read(stereo, frames, got, why);
    };
  } else {
    demo = demoSignal();
    source = [&demo, &demoAt](float* stereo, std::size_t frames, std::size_t& got, std::string&) {
      got = std::min(frames, demo.size() / 2 - demoAt);
      std::copy(demo.begin() + 2 * demoAt, demo.begin() + 2 * (demoAt + got), stereo);
      demoAt += got;
      return true;
    };
  }

  StereoWriter writer;
  std::size_t written = 0;
  const RenderSink sink = [&](const float* stereo, std::size_t frames, std::string& why) {
    // The output file is made with the first frames, after the bundle has loaded.
    if (written == 0 && !writer.open(options.output, rate, why)) return false;
    written += frames;
    return writer.write(stereo, frames, why);
  };
  unsigned latency = 0;
  const auto tail = static_cast<std::size_t>(TAIL_SECONDS * rate);
  if (!renderThroughPlugin(options, rate, tail, source, sink, latency, error)) return fail(error);
  if (!writer.finish(error)) return fail(error);
  std::printf("latency: %u samples (compensated)\n", latency);
  std::printf("rendered %zu frames at %d Hz to %s\n", written, rate, options.output.c_str());
  return 0;
}
