// The editor process's command line, as the plug view writes it.
#pragma once

#include <string>

namespace brisquelle_editor {

struct HelperOptions {
  int channelFd = -1;  // --channel: the socket to the plug-in
  std::string root;    // --root: the UI folder
  int width = 0;       // --width, --height: device pixels
  int height = 0;
  double scale = 1.0;  // --scale: content scale factor
  long hostPid = 0;    // --host-pid: the process that started us
};

// False, with `problem` set, for a missing, repeated-beyond-use or malformed option.
bool parseHelperOptions(int argc, const char* const* argv, HelperOptions& options,
                        std::string& problem);

}  // namespace brisquelle_editor
