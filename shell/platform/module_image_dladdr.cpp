// The loader's own record of the image that holds an address.
#include "platform/module_image.h"

#include <dlfcn.h>

namespace tarnu::platform {

std::string loadedImagePath(const void* address) {
  Dl_info info{};
  if (!address || dladdr(address, &info) == 0 || !info.dli_fname) return std::string();
  return info.dli_fname;
}

}  // namespace tarnu::platform
