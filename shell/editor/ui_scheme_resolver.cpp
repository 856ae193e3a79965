// The URL-scheme resolver: path decoding, standardising, the containment check and the reply.
#include "editor/ui_scheme_resolver.h"

#include <cstdint>
#include <vector>

#include "editor/ui_mime_types.h"
#include "editor/ui_paths.h"
#include "platform/files.h"

namespace tarnu {

namespace {

// Turns a request URL into a file below the UI folder and reads it. resolveUiRequest has
// decodedUrlPath cut out and decode the path, joins it to the root, standardises the result,
// checks containment and only then reads.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool decodedUrlPath(const std::string& url, std::string& path) {
  path.clear();
  std::size_t start = 0;
  const std::size_t scheme = url.find("://");
  if (scheme != std::string::npos) {
    start = url.find('/', scheme + 3);
    if (start == std::string::npos) return true;  // no path at all
  }
  // The end is found before decoding, so an escaped "%3F" stays part of the file name and does not
  // start a query.
  std::size_t end = url.find_first_of("?#", start);
  if (end == std::string::npos) end = url.size();
  for (std::size_t i = start; i < end; ++i) {
    const char c = url[i];
    if (c != '%') {
      path += c;
      continue;
    }
    // Both digits must lie before the end: "%4" is refused, while "%20" gives 2 * 16 + 0 = 32, a
    // space.
    if (i + 2 >= end) return false;
    const int high = hexValue(url[i + 1]);
    const int low = hexValue(url[i + 2]);
    // A NUL byte would end the file name early and serve another file than the one named.
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return false;
    path += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

UiSchemeResponse resolveUiRequest(const std::string& rootPath, const std::string& url) {
  UiSchemeResponse response;
  std::string path;
  // A response left at its defaults is the refusal, so each early return reports
  // kUiFileDoesNotExist.
  if (rootPath.empty() || !decodedUrlPath(url, path)) return response;
  if (path.empty() || path == "/") path = "/index.html";
  const std::string root = standardizePath(rootPath);
  // Escapes are already decoded, so "/%2E%2E/x" is resolved as "/../x" here and then fails the
  // containment check.
  const std::string file = standardizePath(appendPathComponent(root, path));
  if (!pathIsInside(file, root)) return response;
  std::vector<std::uint8_t> bytes;
  if (!platform::readWholeFile(file, bytes)) return response;
  response.served = true;
  response.errorCode = 0;
  response.mimeType = mimeTypeForPath(file);
  response.textEncoding = "utf-8";
  response.bytes.assign(bytes.begin(), bytes.end());
  response.filePath = file;
  return response;
}

}  // namespace tarnu
