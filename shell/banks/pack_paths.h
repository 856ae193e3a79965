// Paths inside a sound pack: joining to the pack folder and the test that keeps them inside it.
#pragma once

#include <string>

namespace tarnu {

// folder + "/" + relative, with no doubled slash; an absolute or empty relative path stands alone.
std::string joinPath(const std::string& folder, const std::string& relative);

// False for an empty or absolute path, one holding a backslash, or one with a ".." piece.
bool pathIsContained(const std::string& path);

}  // namespace tarnu
