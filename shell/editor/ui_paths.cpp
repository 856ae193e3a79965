// Path standardising, joining, containment and extensions.
#include "editor/ui_paths.h"

#include <vector>

namespace tarnu {

// Works on path text alone, without asking the file system. standardizePath splits at each slash,
// keeps a stack of components that ".." pops, and joins what is left: "/a/./b/../c/" becomes
// "/a/c". pathIsInside compares plain characters, so both of its paths must have gone through
// standardizePath first.
std::string standardizePath(const std::string& path) {
  if (path.empty()) return path;
  const bool absolute = path[0] == '/';
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i <= path.size()) {
    const std::size_t slash = path.find('/', i);
    const std::size_t end = slash == std::string::npos ? path.size() : slash;
    const std::string part = path.substr(i, end - i);
    if (part.empty() || part == ".") {
      // nothing
    } else if (part == ".." && absolute) {
      if (!parts.empty()) parts.pop_back();
    } else if (part == ".." && !parts.empty() && parts.back() != "..") {
      // Only a real name is popped: "a/../.." drops "a" and then keeps the second "..", giving
      // "..".
      parts.pop_back();
    } else {
      parts.push_back(part);
    }
    if (slash == std::string::npos) break;
    i = slash + 1;
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k) out += '/';
    out += parts[k];
  }
  // A relative path whose components cancel out, such as "a/..", still names the current folder.
  if (out.empty() && !absolute) out = ".";
  return out;
}

std::string appendPathComponent(const std::string& base, const std::string& component) {
  if (base.empty()) return component;
  std::string out = base;
  if (out.back() != '/') out += '/';
  std::size_t start = 0;
  while (start < component.size() && component[start] == '/') ++start;
  // The component's leading slashes are skipped, so an absolute-looking "/x" still lands below the
  // base.
  out.append(component, start, std::string::npos);
  return out;
}

std::string dropLastComponents(const std::string& path, int count) {
  std::string out = path;
  for (int k = 0; k < count; ++k) {
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    const std::size_t slash = out.find_last_of('/');
    if (slash == std::string::npos) return std::string();
    // The root's own slash is kept: "/lib.so" less one component is "/".
    out.erase(slash == 0 ? 1 : slash);
  }
  return out;
}

bool pathIsInside(const std::string& path, const std::string& root) {
  if (root.empty()) return false;
  if (path == root) return true;
  // The character after the prefix must be a slash, or "/ui-old/x" would count as inside "/ui".
  return path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
         path[root.size()] == '/';
}

std::string lowerCaseExtension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.find_last_of('.');
  // A dot in a folder name or at the start of the file name does not count: "a.b/c" and ".profile"
  // have no extension.
  if (dot == std::string::npos || dot < nameStart || dot == nameStart) return std::string();
  std::string ext = path.substr(dot + 1);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

}  // namespace tarnu
