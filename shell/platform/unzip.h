// Unpacking a zip archive into a folder, as the system archive tool does ("ditto -x -k"), but
// refusing any entry that would land outside that folder.
#pragma once

#include <string>

namespace tarnu::platform {

// Extracts every entry of the zip file `archive` below `folder`, which must exist. The archive is
// refused as a whole for an absolute entry path, a ".." component, a link whose target is absolute
// or holds ".." (so no link, nor chain of links, leads outside) and entries other than files,
// folders and links. False with `error` set when the archive cannot be
// read or holds a refused entry; what was already extracted is left for the caller to remove.
bool unzipArchive(const std::string& archive, const std::string& folder, std::string& error);

}  // namespace tarnu::platform
