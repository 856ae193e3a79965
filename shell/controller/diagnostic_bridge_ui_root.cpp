// The plug-in's UI folder for an outside probe: <bundle>/Contents/Resources/ui when it exists.
#include <string>
#include <system_error>

#include <filesystem>

#include "controller/diagnostic_bridge.h"
#include "vst3/module_entry.h"

extern "C" const char* tarnuPluginUiRootForDiagnostics() {
  // Asked afresh each call; the text lives until this thread asks again.
  thread_local std::string root;
  root.clear();
  try {
    const std::string resources = tarnu::vst3::bundleResourcesPath();
    if (resources.empty()) return root.c_str();
    const std::filesystem::path folder =
        (std::filesystem::path(resources) / "ui").lexically_normal();
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) root = folder.string();
  } catch (...) {
    root.clear();  // no exception leaves an exported function
  }
  return root.c_str();
}
