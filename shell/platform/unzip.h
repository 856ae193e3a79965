// Unpacking a zip archive into a folder, as the system archive tool does ("ditto -x -k"), but
// refusing any entry that would land outside that folder.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace tarnu::platform {

enum class UnzipResult {
  unpacked,
  notStarted,  // the unpacker itself could not be set up
  unreadable,  // the archive cannot be read, or holds a refused entry
  tooLarge,    // it unpacks to more bytes or entries than the limits allow
  cancelled,   // the caller's cancel flag was raised
};

// What one archive may unpack to. Counted while extracting, from the bytes actually written: the
// sizes an archive declares are not trusted.
struct UnzipLimits {
  uint64_t maxTotalBytes = 0;
  uint64_t maxEntries = 0;
  const std::atomic<bool>* cancel = nullptr;  // when set and raised, extraction stops at once
};

// Extracts every entry of the zip file `archive` below `folder`, which must exist. The archive is
// refused as a whole for an absolute entry path, a ".." component, a link whose target is absolute
// or holds ".." (so no link, nor chain of links, leads outside) and entries other than files,
// folders and links, and refused when it goes past `limits`. On failure `error` says why; what was
// already extracted is left for the caller to remove.
UnzipResult unzipArchive(const std::string& archive, const std::string& folder,
                         const UnzipLimits& limits, std::string& error);

}  // namespace tarnu::platform
