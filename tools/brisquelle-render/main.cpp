// brisquelle-render [IN.wav] OUT.wav: renders a 48 kHz mono or stereo file, or the built-in
// demo, through the echo and writes 32-bit float stereo WAV.
#include <sndfile.h>

#include <cstdio>
#include <string>
#include <vector>

#include "demo_signal.h"
#include "kernel_render.h"

namespace {

constexpr int RATE = 48000;
constexpr std::size_t TAIL_FRAMES = 3 * RATE;  // lets the echoes ring out after the input ends

int fail(const std::string& message) {
  std::fprintf(stderr, "brisquelle-render: %s\n", message.c_str());
  return 1;
}

// Reads a 48 kHz mono or stereo file as interleaved stereo.
bool readInput(const std::string& path, std::vector<float>& stereo, std::string& error) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    error = "cannot read " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  bool ok = true;
  if (info.samplerate != RATE) {
    error = path + " is at " + std::to_string(info.samplerate) + " Hz; only 48000 Hz input is supported";
    ok = false;
  } else if (info.channels != 1 && info.channels != 2) {
    error = path + " has " + std::to_string(info.channels) + " channels; only mono or stereo input is supported";
    ok = false;
  }
  if (ok) {
    std::vector<float> samples(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    const sf_count_t read = sf_readf_float(file, samples.data(), info.frames);
    if (read != info.frames) {
      error = "cannot read all of " + path + ": " + sf_strerror(file);
      ok = false;
    } else if (info.channels == 2) {
      stereo.swap(samples);
    } else {
      stereo.resize(samples.size() * 2);
      for (std::size_t i = 0; i < samples.size(); ++i) stereo[2 * i] = stereo[2 * i + 1] = samples[i];
    }
  }
  sf_close(file);
  return ok;
}

// Writes the whole file or nothing: a failed write removes what was started.
bool writeOutput(const std::string& path, const std::vector<float>& stereo, std::string& error) {
  SF_INFO info{};
  info.samplerate = RATE;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) {
    error = "cannot write " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  const auto frames = static_cast<sf_count_t>(stereo.size() / 2);
  const bool written = sf_writef_float(file, stereo.data(), frames) == frames;
  if (!written) error = "cannot write " + path + ": " + sf_strerror(file);
  const bool closed = sf_close(file) == 0;
  if (written && !closed) error = "cannot finish " + path;
  if (!written || !closed) {
    std::remove(path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args.size() > 2 || args.front().empty() || args.front()[0] == '-') {
    std::fprintf(stderr,
                 "usage: brisquelle-render [IN.wav] OUT.wav\n"
                 "  Renders IN.wav (48 kHz, mono or stereo), or a built-in demo when no input is given,\n"
                 "  through the echo at its default settings, plus 3 s for the echoes to ring out,\n"
                 "  and writes OUT.wav as 32-bit float stereo.\n");
    return 2;
  }
  const std::string outPath = args.back();
  std::string error;
  std::vector<float> input;
  if (args.size() == 2) {
    if (!readInput(args[0], input, error)) return fail(error);
  } else {
    input = demoSignal();
  }
  std::vector<float> output;
  if (!renderThroughKernel(input, TAIL_FRAMES, output, error)) return fail(error);
  if (!writeOutput(outPath, output, error)) return fail(error);
  std::printf("rendered %zu frames to %s\n", output.size() / 2, outPath.c_str());
  return 0;
}
