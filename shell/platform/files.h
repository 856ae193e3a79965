// Whole-file reads, directory listing and the folder operations of the bank cache: the file-system
// needs of the sound banks.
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

// Whether something exists at `path` (symbolic links followed), and whether it is a folder.
bool pathExists(const std::string& path);
bool isDirectory(const std::string& path);

// Creates the folder at `path` with every missing parent. True also when it already is a folder.
bool createDirectories(const std::string& path);

// Removes the file or folder tree at `path`; symbolic links are removed, never followed. Errors
// are ignored: what cannot be removed stays.
void removeTree(const std::string& path);

// Renames `from` to `to` on one file system; false when that fails (nothing then moved).
bool movePath(const std::string& from, const std::string& to);

// Writes `bytes` to a temporary file beside `path` and renames it into place, so `path` never holds
// a partial file. False when any step fails (the temporary file is then removed).
bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace tarnu::platform
