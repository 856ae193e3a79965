// Whole-file reads, directory listing and folder operations on POSIX.
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnu::platform {

ReadableFile::~ReadableFile() { close(); }

bool ReadableFile::open(const std::string& path) {
  close();
  // Non-blocking, so a FIFO's open returns at once instead of waiting for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  // Only regular files have a size to trust; a folder, FIFO or device is not a pack file.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  version_.device = static_cast<uint64_t>(info.st_dev);
  version_.inode = static_cast<uint64_t>(info.st_ino);
  version_.size = static_cast<uint64_t>(info.st_size);
  version_.modifiedSeconds = static_cast<int64_t>(info.st_mtim.tv_sec);
  version_.modifiedNanoseconds = static_cast<int64_t>(info.st_mtim.tv_nsec);
  return true;
}

bool ReadableFile::readAt(uint64_t offset, void* into, size_t length, size_t& got) const {
  got = 0;
  if (fd_ < 0) return false;
  auto* out = static_cast<uint8_t*>(into);
  while (got < length) {
    const ssize_t n = ::pread(fd_, out + got, length - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;  // end of file
    got += static_cast<size_t>(n);
  }
  return true;
}

void ReadableFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  version_ = FileVersion{};
}

bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes, uint64_t maxBytes) {
  bytes.clear();
  ReadableFile file;
  return file.open(path) && file.size() <= maxBytes && readWholeFile(file, bytes);
}

bool readWholeFile(const ReadableFile& file, std::vector<uint8_t>& bytes) {
  bytes.clear();
  if (file.size() > bytes.max_size()) return false;
  // Running out of memory is a failed read, not an exception for the caller.
  try {
    bytes.resize(static_cast<size_t>(file.size()));
  } catch (const std::bad_alloc&) {
    return false;
  }
  size_t got = 0;
  if (!file.readAt(0, bytes.data(), bytes.size(), got) || got != bytes.size()) {
    bytes.clear();
    bytes.shrink_to_fit();
    return false;
  }
  return true;
}

bool listDirectory(const std::string& path, std::vector<DirectoryEntry>& entries) {
  entries.clear();
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return false;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    const std::string full = path.empty() || path.back() == '/' ? path + name : path + "/" + name;
    const bool isDirectory = ::stat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    entries.push_back(DirectoryEntry{name, isDirectory});
  }
  ::closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return true;
}

bool pathExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

bool isDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool createDirectories(const std::string& path) {
  if (path.empty()) return false;
  if (isDirectory(path)) return true;
  // Each prefix up to a separator, then the whole path; a prefix that exists already is fine.
  for (size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
    const std::string prefix = at == std::string::npos ? path : path.substr(0, at);
    if (!prefix.empty() && ::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (at == std::string::npos) break;
  }
  return isDirectory(path);
}

namespace {

int removeOne(const char* path, const struct stat*, int, struct FTW*) {
  ::remove(path);
  return 0;  // go on: whatever cannot be removed stays
}

}  // namespace

void removeTree(const std::string& path) {
  if (path.empty()) return;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return;
  if (!S_ISDIR(info.st_mode)) {
    ::unlink(path.c_str());
    return;
  }
  // Depth first, links as links: a link inside the tree never leads the removal outside it.
  ::nftw(path.c_str(), removeOne, 16, FTW_DEPTH | FTW_PHYS);
}

bool movePath(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  const bool written = done == bytes.size() && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace tarnu::platform
