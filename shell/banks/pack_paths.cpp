// Sound-pack path joining and containment.
#include "banks/pack_paths.h"

namespace tarnu {

std::string joinPath(const std::string& folder, const std::string& relative) {
  if (relative.empty()) return folder;
  if (relative[0] == '/') return relative;
  if (folder.empty()) return relative;
  if (folder.back() == '/') return folder + relative;
  return folder + "/" + relative;
}

bool pathIsContained(const std::string& path) {
  if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos) return false;
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    const size_t length = (slash == std::string::npos ? path.size() : slash) - start;
    if (path.compare(start, length, "..") == 0) return false;
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

}  // namespace tarnu
