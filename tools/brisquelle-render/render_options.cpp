// Reads the options of brisquelle-render: names of presets and parameters are the tables' own.
#include "render_options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "params/parameter_table.h"

const char RENDER_USAGE[] =
    "usage: brisquelle-render [--bundle PATH] [--block N] [--preset NAME] [--set PATH=VALUE]... "
    "[IN.wav] OUT.wav\n"
    "  Renders IN.wav (any rate, mono or stereo), or a built-in demo when no input is given,\n"
    "  through the Brisquelle plug-in, plus 3 s for the echoes to ring out, compensating the\n"
    "  plug-in's latency, and writes OUT.wav as 32-bit float stereo at the input's rate.\n"
    "  --bundle PATH     the Brisquelle.vst3 bundle to load (default: this build's)\n"
    "  --block N         host block size, 1 to 16384 frames (default 512)\n"
    "  --preset NAME     a factory preset, by name (\"Dotted Pong\") or id (dotted-pong)\n"
    "  --set PATH=VALUE  a parameter's plain value, e.g. --set mix.wet=0.7 (after the preset)\n";

namespace {

bool parseWhole(const std::string& text, double& value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return errno == 0 && end == text.c_str() + text.size() && std::isfinite(value);
}

bool parseBlock(const std::string& text, int& block, std::string& error) {
  double value = 0;
  if (!parseWhole(text, value) || value != std::floor(value) || value < 1 || value > 16384) {
    error = "--block needs a whole number of frames from 1 to 16384, not \"" + text + "\"";
    return false;
  }
  block = static_cast<int>(value);
  return true;
}

bool parsePreset(const std::string& text, int& index, std::string& error) {
  for (unsigned i = 0; i < TARNU_FACTORY_PRESET_COUNT; ++i) {
    if (text == TARNU_FACTORY_PRESETS[i].name || text == TARNU_FACTORY_PRESETS[i].id) {
      index = static_cast<int>(i);
      return true;
    }
  }
  error = "unknown preset \"" + text + "\"; the factory presets are:";
  for (unsigned i = 0; i < TARNU_FACTORY_PRESET_COUNT; ++i)
    error += std::string(i ? ", \"" : " \"") + TARNU_FACTORY_PRESETS[i].name + "\"";
  return false;
}

bool parseSetting(const std::string& text, ParameterSetting& setting, std::string& error) {
  const std::size_t eq = text.find('=');
  if (eq == std::string::npos) {
    error = "--set needs PATH=VALUE, not \"" + text + "\"";
    return false;
  }
  const std::string path = text.substr(0, eq);
  const tarnu_param_desc* desc = tarnu_param_find(path.c_str());
  if (desc == nullptr) {
    error =
        "unknown parameter path \"" + path + "\" (paths such as sync.bpm, mix.wet, comp.makeup)";
    return false;
  }
  double value = 0;
  if (!parseWhole(text.substr(eq + 1), value) || value < desc->min || value > desc->max) {
    char range[96];
    std::snprintf(range, sizeof range, "a number from %g to %g", desc->min, desc->max);
    error = "--set " + path + " needs " + range + ", not \"" + text.substr(eq + 1) + "\"";
    return false;
  }
  setting.id = desc->id;
  setting.plain = value;
  return true;
}

}  // namespace

bool parseRenderOptions(const std::vector<std::string>& args, const std::string& defaultBundle,
                        RenderOptions& options, std::string& error) {
  options = RenderOptions{};
  options.bundle = defaultBundle;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool takesValue =
        arg == "--bundle" || arg == "--block" || arg == "--preset" || arg == "--set";
    if (takesValue && i + 1 >= args.size()) {
      error = arg + " needs a value";
      return false;
    }
    if (arg == "--bundle") {
      options.bundle = args[++i];
    } else if (arg == "--block") {
      if (!parseBlock(args[++i], options.block, error)) return false;
    } else if (arg == "--preset") {
      if (!parsePreset(args[++i], options.presetIndex, error)) return false;
    } else if (arg == "--set") {
      ParameterSetting setting{};
      if (!parseSetting(args[++i], setting, error)) return false;
      options.settings.push_back(setting);
    } else if (arg.size() > 1 && arg[0] == '-') {
      error = "unknown option \"" + arg + "\"";
      return false;
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty() || files.size() > 2) {
    error = files.empty() ? "no output file given" : "too many file names";
    return false;
  }
  options.output = files.back();
  if (files.size() == 2) options.input = files.front();
  if (options.output.empty()) {
    error = "the output file name is empty";
    return false;
  }
  return true;
}
