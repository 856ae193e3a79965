// MIME types of the files the editor page is made of, by extension.
#pragma once

#include <string>

namespace tarnu {

// The type for a file path by its lower-cased extension; "application/octet-stream" for any
// extension not in the table.
const char* mimeTypeForPath(const std::string& path);

}  // namespace tarnu
