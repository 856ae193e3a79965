// Command-line parsing of the editor process.
#include "helper_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace brisquelle_editor {

namespace {

bool wholeNumber(const char* text, long least, long most, long& out) {
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != 0 || value < least || value > most) return false;
  out = value;
  return true;
}

}  // namespace

bool parseHelperOptions(int argc, const char* const* argv, HelperOptions& options,
                        std::string& problem) {
  for (int i = 1; i < argc; i += 2) {
    const char* name = argv[i];
    if (i + 1 >= argc) {
      problem = std::string(name) + " needs a value";
      return false;
    }
    const char* value = argv[i + 1];
    long number = 0;
    if (std::strcmp(name, "--channel") == 0 && wholeNumber(value, 0, 1 << 20, number)) {
      options.channelFd = static_cast<int>(number);
    } else if (std::strcmp(name, "--root") == 0 && value[0] == '/') {
      options.root = value;
    } else if (std::strcmp(name, "--width") == 0 && wholeNumber(value, 1, 1 << 15, number)) {
      options.width = static_cast<int>(number);
    } else if (std::strcmp(name, "--height") == 0 && wholeNumber(value, 1, 1 << 15, number)) {
      options.height = static_cast<int>(number);
    } else if (std::strcmp(name, "--scale") == 0) {
      char* end = nullptr;
      const double scale = std::strtod(value, &end);
      if (end == value || *end != 0 || !std::isfinite(scale) || scale < 0.25 || scale > 8) {
        problem = std::string("bad --scale ") + value;
        return false;
      }
      options.scale = scale;
    } else if (std::strcmp(name, "--host-pid") == 0 && wholeNumber(value, 1, 1L << 30, number)) {
      options.hostPid = number;
    } else {
      problem = std::string("bad option ") + name + " " + value;
      return false;
    }
  }
  if (options.channelFd < 0 || options.root.empty() || options.width == 0 || options.height == 0) {
    problem = "--channel, --root, --width and --height are needed";
    return false;
  }
  return true;
}

}  // namespace brisquelle_editor
