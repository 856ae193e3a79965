// The per-user folder where an application keeps its own data (on macOS the user's Application
// Support folder).
#pragma once

#include <string>

namespace tarnu::platform {

// Absolute path of the folder, which may not exist yet; empty when the platform names none.
std::string userApplicationDataFolder();

}  // namespace tarnu::platform
