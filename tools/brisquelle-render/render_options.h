// Command line of brisquelle-render, read into a plain record; every mistake gets one message.
#pragma once

#include <string>
#include <vector>

struct ParameterSetting {
  unsigned id;
  double plain;
};

struct RenderOptions {
  std::string bundle;
  int block = 512;
  int presetIndex = -1;  // into TARNU_FACTORY_PRESETS; -1 for none
  std::vector<ParameterSetting> settings;
  std::string input;  // empty: the built-in demo
  std::string output;
};

// False with the reason in `error` for unknown options, missing or bad values, unknown presets
// or parameter paths and a wrong count of file names.
bool parseRenderOptions(const std::vector<std::string>& args, const std::string& defaultBundle,
                        RenderOptions& options, std::string& error);

extern const char RENDER_USAGE[];
