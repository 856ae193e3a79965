// Build facts of the editor bundle, read from its Resources/ui/manifest.json.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnu {

// Three NUL-terminated texts, empty when not found.
struct UiBundleFacts {
  char buildTime[64] = {};
  char sourceRevision[64] = {};
  char sha256[80] = {};

  bool empty() const { return buildTime[0] == 0 && sourceRevision[0] == 0 && sha256[0] == 0; }
};

// Largest manifest read; a longer file gives empty facts.
constexpr std::size_t kUiManifestMaxBytes = 1048576;

// Finds the string value of `key` among the members of the outermost object (not a JSON parser:
// a scan that tracks nesting and strings). The value is cut at its first backslash; a value
// without its closing quote, or of capacity - 1 bytes or more, gives "". `buffer` is always
// NUL-terminated (when capacity is not 0).
void uiManifestString(std::string_view text, const char* key, char* buffer, std::size_t capacity);

// The three facts from a manifest text.
UiBundleFacts uiBundleFactsFromManifest(std::string_view text);

// Path of the manifest for the loaded image at `imagePath` (the executable inside the bundle's
// Contents/<platform> folder); empty when the path has fewer than two slashes.
std::string uiManifestPathForImage(const std::string& imagePath);

// Reads the manifest of the bundle whose loaded image is `imagePath`. A missing, unreadable or
// oversized manifest gives empty facts. The caller keeps the result for the life of the process.
UiBundleFacts readUiBundleFacts(const std::string& imagePath);

}  // namespace tarnu
