// Unpacking a zip archive into a folder, as the system archive tool does ("ditto -x -k"), but
// refusing any entry that would land outside that folder.
#pragma once

#include <string>

namespace tarnu::platform {

enum class UnzipResult {
  unpacked,
  notStarted,  // the unpacker itself could not be set up
  unreadable,  // the archive cannot be read, or holds a refused entry
};

// Extracts every entry of the zip file `archive` below `folder`, which must exist. The archive is
// refused as a whole for an absolute entry path, a ".." component, a link whose target is absolute
// or holds ".." (so no link, nor chain of links, leads outside) and entries other than files,
// folders and links. On failure `error` says why; what was already
// extracted is left for the caller to remove.
UnzipResult unzipArchive(const std::string& archive, const std::string& folder, std::string& error);

}  // namespace tarnu::platform
