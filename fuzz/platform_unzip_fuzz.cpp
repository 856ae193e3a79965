// Fuzzes zip extraction: any archive unpacks, if at all, only below its target folder, and never to
// more bytes or entries than the limits allow.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/files.h"
#include "platform/unzip.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kMaxBytes = 1 << 20;
constexpr uint64_t kMaxEntries = 64;

const fs::path& root() {
  // Never destroyed, so the exit handler that removes the folder can still read its name.
  static const fs::path* made = [] {
    // Memory-backed when the machine has it: every run writes and removes a small tree.
    char shm[] = "/dev/shm/tarnu-unzip-fuzz-XXXXXX";
    char tmp[] = "/tmp/tarnu-unzip-fuzz-XXXXXX";
    const char* path = ::mkdtemp(shm);
    if (!path) path = ::mkdtemp(tmp);
    if (!path) std::abort();
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(root(), ignored);
    });
    return new fs::path(path);
  }();
  return *made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path archive = root() / "archive.zip";
  const fs::path target = root() / "box" / "target";
  std::error_code ec;
  fs::remove_all(root() / "box", ec);
  fs::create_directories(target);
  if (!tarnu::platform::writeFileAtomically(archive.string(),
                                            std::vector<uint8_t>(data, data + size)))
    std::abort();

  std::string error;
  const tarnu::platform::UnzipLimits limits{kMaxBytes, kMaxEntries, nullptr};
  const tarnu::platform::UnzipResult result =
      tarnu::platform::unzipArchive(archive.string(), target.string(), limits, error);
  if (result != tarnu::platform::UnzipResult::unpacked && error.empty()) std::abort();

  // The target is still the folder it was, with nothing beside it, whatever the outcome; what is in
  // it stays within the limits, and every link in it leads somewhere below it.
  if (!fs::is_directory(fs::symlink_status(target))) std::abort();
  for (const auto& entry : fs::directory_iterator(root() / "box"))
    if (entry.path() != target) std::abort();
  for (const auto& entry : fs::directory_iterator(root()))
    if (entry.path() != archive && entry.path() != root() / "box") std::abort();
  uint64_t bytes = 0;
  uint64_t entries = 0;
  const fs::path base = fs::weakly_canonical(target);
  for (auto it = fs::recursive_directory_iterator(target, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    ++entries;
    if (it->is_symlink(ec)) {
      const fs::path resolved = fs::weakly_canonical(it->path(), ec);
      const std::string inside = resolved.string();
      if (!ec && inside.compare(0, base.string().size(), base.string()) != 0) std::abort();
      ec.clear();
    } else if (it->is_regular_file(ec)) {
      bytes += it->file_size(ec);
    }
  }
  if (ec) std::abort();
  if (bytes > kMaxBytes || entries > kMaxEntries) std::abort();
  return 0;
}
