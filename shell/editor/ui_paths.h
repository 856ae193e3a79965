// Path text operations of the editor's file serving: the same rules on every platform.
#pragma once

#include <string>

namespace tarnu {

// Collapses repeated separators and "." components, resolves ".." in absolute paths (".." at the
// root stays at the root) and drops a trailing separator; relative paths keep their "..".
std::string standardizePath(const std::string& path);

// `base` + "/" + `component`, with no doubled separator between them.
std::string appendPathComponent(const std::string& base, const std::string& component);

// `path` without its last `count` components; empty when it has too few.
std::string dropLastComponents(const std::string& path, int count);

// True when `path` equals `root` or lies below it (both standardised).
bool pathIsInside(const std::string& path, const std::string& root);

// Text after the last "." of the last component, lower-cased ASCII; empty when none.
std::string lowerCaseExtension(const std::string& path);

}  // namespace tarnu
