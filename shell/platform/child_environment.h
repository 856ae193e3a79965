// The environment of a child process that shows a user interface of its own inside the host's
// window: this process's environment without the host's loader and toolkit settings.
#pragma once

#include <string>
#include <vector>

namespace tarnu::platform {

// From this process's environment.
std::vector<std::string> userInterfaceChildEnvironment();

// From `environment` (NAME=value entries, null-terminated; null for none).
std::vector<std::string> userInterfaceChildEnvironment(const char* const* environment);

}  // namespace tarnu::platform
