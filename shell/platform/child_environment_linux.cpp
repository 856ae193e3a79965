// On Linux the child runs GTK on X11, whatever toolkit and display back end the host chose.
#include "platform/child_environment.h"

#include <cstring>

extern char** environ;

namespace tarnu::platform {

namespace {

// Host settings that would make the child's toolkit load the host's modules or libraries (GTK 2
// input methods and modules, a host's private library folder), or scale what the host already
// scales (the child takes its scale from the host's content scale factor).
constexpr const char* kDroppedVariables[] = {
    "LD_PRELOAD",         "LD_LIBRARY_PATH", "GTK_PATH",     "GTK_MODULES",
    "GTK_IM_MODULE_FILE", "GTK2_RC_FILES",   "GTK_RC_FILES", "GDK_PIXBUF_MODULE_FILE",
    "GDK_SCALE",          "GDK_DPI_SCALE",   "GDK_BACKEND",
};
constexpr const char* kAddedVariables[] = {"GDK_BACKEND=x11", "GDK_DPI_SCALE=1"};

bool dropped(const char* entry) {
  for (const char* name : kDroppedVariables) {
    const std::size_t n = std::strlen(name);
    if (std::strncmp(entry, name, n) == 0 && entry[n] == '=') return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> userInterfaceChildEnvironment() {
  return userInterfaceChildEnvironment(environ);
}

std::vector<std::string> userInterfaceChildEnvironment(const char* const* environment) {
  std::vector<std::string> out;
  for (const char* const* e = environment; e && *e; ++e)
    if (!dropped(*e)) out.emplace_back(*e);
  for (const char* added : kAddedVariables) out.emplace_back(added);
  return out;
}

}  // namespace tarnu::platform
