// Origin hash and page URL of a UI folder.
#include "editor/ui_origin.h"

#include <cstdio>

#include "editor/utf8_text.h"

namespace tarnu {

// Turns a UI folder's path into a page URL whose host part is a hash of that path.
const char* const kUiScheme = "tarnu-ui";

std::uint64_t uiOriginHash(const std::string& rootPath) {
  std::uint64_t hash = kUiOriginHashStart;
  if (!isValidUtf8(rootPath)) return hash;
  for (const char c : rootPath) {
    // Without the cast, bytes above 0x7F could sign-extend and change the hash.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string uiPageUrl(const std::string& rootPath) {
  // The URL takes 18 + 16 + 11 = 45 characters and a NUL.
  char url[64];
  std::snprintf(url, sizeof url, "tarnu-ui://bundle-%016llx/index.html",
                static_cast<unsigned long long>(uiOriginHash(rootPath)));
  return url;
}

}  // namespace tarnu
