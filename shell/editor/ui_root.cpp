// UI folder lookup: the loader names the image, path rules find the folder.
#include "editor/ui_root.h"

#include <dlfcn.h>

#include "editor/ui_paths.h"
#include "platform/files.h"

namespace tarnu {

std::string uiRootForImagePath(const std::string& imagePath) {
    const std::string contents = dropLastComponents(imagePath, 2);
    if (contents.empty())
        return std::string();
    const std::string folder =
        appendPathComponent(appendPathComponent(contents, "Resources"), "ui");
    if (!platform::isDirectory(folder))
        return std::string();
    return standardizePath(folder);
}

} // namespace tarnu

std::string tarnuUiRootForImageAddress(const void* address) try {
    if (!address)
        return std::string();
    Dl_info info{};
    if (dladdr(address, &info) == 0 || !info.dli_fname || !info.dli_fname[0])
        return std::string();
    return tarnu::uiRootForImagePath(info.dli_fname);
} catch (...) {
    return std::string();
}
