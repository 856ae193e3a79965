// On Linux the view embeds into the host's X11 window, on the display DISPLAY names.
#include "platform/window_system.h"

#include <cstdlib>

#include "pluginterfaces/gui/iplugview.h"

namespace tarnu::platform {

const char* hostWindowType() { return Steinberg::kPlatformTypeX11EmbedWindowID; }

std::string windowSystemUnavailableReason() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !display[0]) return "no X display";
  return std::string();
}

}  // namespace tarnu::platform
