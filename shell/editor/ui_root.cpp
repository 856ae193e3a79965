// UI folder lookup: the loader names the image, path rules find the folder.
#include "editor/ui_root.h"

#include "editor/ui_paths.h"
#include "platform/files.h"
#include "platform/module_image.h"

namespace tarnu {

// Derives the UI folder from the module's path and checks that it exists: "/P/Contents/linux/p.so"
// gives "/P/Contents/Resources/ui".
std::string uiRootForImagePath(const std::string& imagePath) {
  const std::string contents = dropLastComponents(imagePath, 2);
  if (contents.empty()) return std::string();
  const std::string folder = appendPathComponent(appendPathComponent(contents, "Resources"), "ui");
  if (!platform::isDirectory(folder)) return std::string();
  return standardizePath(folder);
}

}  // namespace tarnu

// The try covers the whole body, so an exception on the way ends as an empty string and does not
// leave this exported function.
std::string tarnuUiRootForImageAddress(const void* address) try {
  const std::string image = tarnu::platform::loadedImagePath(address);
  if (image.empty()) return std::string();
  return tarnu::uiRootForImagePath(image);
} catch (...) {
  return std::string();
}
