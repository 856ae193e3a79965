// Editor bundle facts: locating and scanning the bundle's manifest.
#include "diagnostics/ui_bundle_facts.h"

#include <cstdio>
#include <cstring>

namespace tarnu {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skipSpaces(std::string_view text, std::size_t i) {
  while (i < text.size() && isSpace(text[i])) ++i;
  return i;
}

// Copies the value that starts just after its opening quote at `i`.
void copyValue(std::string_view text, std::size_t i, char* buffer, std::size_t capacity) {
  std::size_t copied = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' || c == '\\') {
      buffer[copied] = '\0';
      return;
    }
    buffer[copied++] = c;
    if (copied + 1 >= capacity) break;  // capacity - 1 bytes and still no closing quote
  }
  buffer[0] = '\0';
}

}  // namespace

void uiManifestString(std::string_view text, const char* key, char* buffer, std::size_t capacity) {
  if (capacity == 0) return;
  buffer[0] = '\0';
  if (key == nullptr) return;
  const std::string pattern = std::string("\"") + key + "\"";
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '{' || c == '[') {
      ++depth;
      continue;
    }
    if (c == '}' || c == ']') {
      if (depth == 0) return;
      --depth;
      continue;
    }
    if (c != '"') continue;
    if (depth == 1 && text.substr(i, pattern.size()) == pattern) {
      std::size_t j = skipSpaces(text, i + pattern.size());
      if (j < text.size() && text[j] == ':') {
        j = skipSpaces(text, j + 1);
        if (j < text.size() && text[j] == '"') copyValue(text, j + 1, buffer, capacity);
        return;
      }
    }
    inString = true;
  }
}

UiBundleFacts uiBundleFactsFromManifest(std::string_view text) {
  UiBundleFacts facts;
  uiManifestString(text, "buildTime", facts.buildTime, sizeof facts.buildTime);
  uiManifestString(text, "sourceRevision", facts.sourceRevision, sizeof facts.sourceRevision);
  uiManifestString(text, "sha256", facts.sha256, sizeof facts.sha256);
  return facts;
}

std::string uiManifestPathForImage(const std::string& imagePath) {
  const std::size_t last = imagePath.rfind('/');
  if (last == std::string::npos || last == 0) return std::string();
  const std::size_t folder = imagePath.rfind('/', last - 1);
  if (folder == std::string::npos) return std::string();
  return imagePath.substr(0, folder) + "/Resources/ui/manifest.json";
}

UiBundleFacts readUiBundleFacts(const std::string& imagePath) {
  const std::string path = uiManifestPathForImage(imagePath);
  if (path.empty()) return UiBundleFacts{};
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return UiBundleFacts{};
  std::string text;
  char chunk[4096];
  for (;;) {
    const std::size_t n = std::fread(chunk, 1, sizeof chunk, file);
    if (n == 0) break;
    text.append(chunk, n);
    if (text.size() > kUiManifestMaxBytes) {
      text.clear();
      break;
    }
  }
  std::fclose(file);
  if (text.empty()) return UiBundleFacts{};
  return uiBundleFactsFromManifest(text);
}

}  // namespace tarnu
