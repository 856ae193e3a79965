// Answers the page's requests on the private URL scheme from the UI folder, and from nowhere
// else.
#pragma once

#include <string>

namespace tarnu {

// The error code of every refused request: "file does not exist".
constexpr int kUiFileDoesNotExist = -1100;

struct UiSchemeResponse {
  bool served = false;
  int errorCode = kUiFileDoesNotExist;  // meaningful when not served
  std::string mimeType;
  std::string textEncoding;  // "utf-8" for every served file
  std::string bytes;
  std::string filePath;  // the standardised file that was read
};

// The path of a URL ("scheme://host/path?query#fragment"), percent-decoded. False for a bad
// escape or an escape that decodes to a NUL byte.
bool decodedUrlPath(const std::string& url, std::string& path);

// Serves `url` from `rootPath`: an empty path or "/" means "/index.html"; the file must be the
// root or lie below it after standardising, and be a readable regular file. An empty root
// serves nothing. The URL's host part is not looked at.
UiSchemeResponse resolveUiRequest(const std::string& rootPath, const std::string& url);

}  // namespace tarnu
