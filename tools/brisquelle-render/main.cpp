// brisquelle-render: renders a WAV file, or the built-in demo, through the Brisquelle plug-in
// as a VST 3 host would, and writes 32-bit float stereo WAV at the input's rate.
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

  std::vector<float> input;
  int rate = DEMO_RATE;
  if (!options.input.empty()) {
    if (!readStereoFile(options.input, input, rate, error)) return fail(error);
  } else {
    input = demoSignal();
  }

  RenderOutcome outcome;
  const auto tail = static_cast<std::size_t>(TAIL_SECONDS * rate);
  if (!renderThroughPlugin(options, input, rate, tail, outcome, error)) return fail(error);
  if (!writeStereoWav(options.output, outcome.output, rate, error)) return fail(error);
  std::printf("latency: %u samples (compensated)\n", outcome.latency);
  std::printf("rendered %zu frames at %d Hz to %s\n", outcome.output.size() / 2, rate, options.output.c_str());
  return 0;
}
