// Whole-file reads and directory listing: the file-system needs of the sound banks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarnu::platform {

// Reads the regular file at `path` whole. False when it cannot be opened or read in full (then
// `bytes` is empty); an empty file succeeds with no bytes.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes);

struct DirectoryEntry {
  std::string name;
  bool isDirectory = false;
};

// The entries of the folder at `path`, without "." and "..", sorted by name. False when the folder
// cannot be listed (then `entries` is empty).
bool listDirectory(const std::string& path, std::vector<DirectoryEntry>& entries);

}  // namespace tarnu::platform
