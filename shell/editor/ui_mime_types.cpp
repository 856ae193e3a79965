// The MIME table of the editor's URL scheme.
#include "editor/ui_mime_types.h"

#include <cstring>

#include "editor/ui_paths.h"

namespace tarnu {

namespace {

// Maps a file name's extension to a MIME type by a linear search through a fixed table.
struct MimeRow {
  const char* extension;
  const char* type;
};

// Extensions stand here in lower case and without the dot, as lowerCaseExtension returns them; a
// row written otherwise would never match.
constexpr MimeRow kMimeTypes[] = {
    {"css", "text/css"},          {"gif", "image/gif"},       {"htm", "text/html"},
    {"html", "text/html"},        {"ico", "image/x-icon"},    {"jpeg", "image/jpeg"},
    {"jpg", "image/jpeg"},        {"js", "text/javascript"},  {"json", "application/json"},
    {"map", "application/json"},  {"mjs", "text/javascript"}, {"png", "image/png"},
    {"svg", "image/svg+xml"},     {"ttf", "font/ttf"},        {"txt", "text/plain"},
    {"wasm", "application/wasm"}, {"woff", "font/woff"},      {"woff2", "font/woff2"},
};

}  // namespace

const char* mimeTypeForPath(const std::string& path) {
  // "img/Logo.SVG" gives "svg" and so "image/svg+xml"; a name without an extension matches no row.
  const std::string ext = lowerCaseExtension(path);
  for (const MimeRow& row : kMimeTypes)
    if (ext == row.extension) return row.type;
  return "application/octet-stream";
}

}  // namespace tarnu
