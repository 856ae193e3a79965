// The loaded images (the program and its shared libraries) of this process: which file holds a
// given piece of code, so the plug-in finds what its bundle keeps beside its binary.
#pragma once

#include <string>

namespace tarnu::platform {

// The path of the loaded image that holds `address`; "" for a null address or one in no image.
std::string loadedImagePath(const void* address);

}  // namespace tarnu::platform
