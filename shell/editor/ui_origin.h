// The page's origin: one host name per UI folder, so two roots never share storage or scripts.
#pragma once

#include <cstdint>
#include <string>

namespace tarnu {

// FNV-1a 64 start value, fixed for the product: the standard offset basis.
constexpr std::uint64_t kUiOriginHashStart = 0xcbf29ce484222325ull;

// FNV-1a 64 over the root path's bytes; an empty path or one that is not valid UTF-8 gives the
// start value.
std::uint64_t uiOriginHash(const std::string& rootPath);

// "tarnu-ui://bundle-<16 lower-case hex digits>/index.html" for the root.
std::string uiPageUrl(const std::string& rootPath);

extern const char* const kUiScheme;  // "tarnu-ui"

}  // namespace tarnu
