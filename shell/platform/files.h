// Whole-file reads, directory listing and the folder operations of the bank cache: the file-system
// needs of the sound banks.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tarnu::platform {

// Device, inode, size and modification time of a file when it was opened: what tells one version
// of a file from another.
struct FileVersion {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modifiedSeconds = 0;
  int64_t modifiedNanoseconds = 0;
  bool operator==(const FileVersion& o) const {
    return device == o.device && inode == o.inode && size == o.size &&
           modifiedSeconds == o.modifiedSeconds && modifiedNanoseconds == o.modifiedNanoseconds;
  }
  bool operator!=(const FileVersion& o) const { return !(*this == o); }
};

// A regular file open for reading. Opening never blocks: the descriptor is opened non-blocking and
// judged by fstat before anything is read, so a FIFO, a device or a folder is refused at once.
class ReadableFile {
 public:
  ReadableFile() = default;
  ~ReadableFile();
  ReadableFile(const ReadableFile&) = delete;
  ReadableFile& operator=(const ReadableFile&) = delete;

  // False when `path` cannot be opened or is no regular file (links are followed).
  bool open(const std::string& path);
  bool isOpen() const { return fd_ >= 0; }
  // The size fstat gave when the file was opened.
  uint64_t size() const { return version_.size; }
  const FileVersion& version() const { return version_; }
  // Reads up to `length` bytes at `offset` into `into`; `got` is what was read (short only at the
  // end of the file). False on a read error.
  bool readAt(uint64_t offset, void* into, size_t length, size_t& got) const;
  void close();

 private:
  int fd_ = -1;
  FileVersion version_;
};

// Reads the regular file at `path` whole. False when it cannot be opened, is no regular file, is
// larger than `maxBytes` (refused before anything is read) or cannot be read in full (then `bytes`
// is empty); an empty file succeeds with no bytes.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes,
                   uint64_t maxBytes = std::numeric_limits<uint64_t>::max());

// Reads the whole of an open file, as far as the size it had when it was opened. False when that
// cannot be held or read in full (then `bytes` is empty).
bool readWholeFile(const ReadableFile& file, std::vector<uint8_t>& bytes);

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
