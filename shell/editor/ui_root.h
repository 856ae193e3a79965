// Finding the editor page's folder from the plug-in's own code: <Contents>/Resources/ui beside
// the folder that holds the module binary.
#pragma once

#include <string>

#include "pluginterfaces/base/fplatform.h"

namespace tarnu {

// The UI folder for an image (module binary) path: drop the file and its folder, append
// "Resources/ui"; the standardised path when that is a folder, else "".
std::string uiRootForImagePath(const std::string& imagePath);

}  // namespace tarnu

// The UI folder of the loaded image that holds `address`; "" for a null address, an address in
// no image, or an image without the folder.
SMTG_EXPORT_SYMBOL std::string tarnuUiRootForImageAddress(const void* address);
