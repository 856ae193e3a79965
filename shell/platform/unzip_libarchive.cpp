// Zip unpacking on libarchive. Entry paths and link targets are checked before anything is written;
// libarchive's ".." guard stays on as a second line. Its link and absolute-path guards would also
// judge the target folder's own path (itself absolute, perhaps through a linked home folder), and
// the checks here already keep every entry, and every link, below the target.
#include "platform/unzip.h"

#include <sys/stat.h>

#include <archive.h>
#include <archive_entry.h>

#include <string>

namespace tarnu::platform {
namespace {

// True for ".." as a piece of the path.
bool hasDotDot(const std::string& path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0 && end - start == 2) return true;
    start = end + 1;
  }
  return false;
}

// True unless every piece of the path names something: no empty piece (but a folder's trailing
// slash) and no ".". An entry "." or "a/." would stand for a folder itself, and a link written
// there replaces that folder, the target folder included.
bool isPlainPath(const std::string& path) {
  const std::string trimmed =
      !path.empty() && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
  if (trimmed.empty()) return false;
  size_t start = 0;
  for (;;) {
    const size_t end = trimmed.find('/', start);
    const std::string piece =
        trimmed.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (piece.empty() || piece == ".") return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

// Why an entry is refused, or empty when it may be written.
std::string refusal(archive_entry* entry) {
  const char* raw = archive_entry_pathname(entry);
  const std::string path = raw ? raw : "";
  if (path.empty()) return "an entry without a name";
  if (path[0] == '/' || path.find('\\') != std::string::npos || hasDotDot(path))
    return "entry \"" + path + "\" would be written outside the target folder";
  if (!isPlainPath(path)) return "entry \"" + path + "\" names no file of its own";
  const mode_t type = archive_entry_filetype(entry);
  if (type == AE_IFLNK) {
    const char* target = archive_entry_symlink(entry);
    // Only downward links: with no ".." and no absolute target, every link, and every chain of
    // links, resolves below its own folder. A lexical walk would not see "s/.." with s -> ".".
    if (!target || !target[0] || target[0] == '/' || hasDotDot(target))
      return "link \"" + path + "\" points outside the target folder";
  } else if (type != AE_IFREG && type != AE_IFDIR) {
    return "entry \"" + path + "\" is neither a file, a folder nor a link";
  }
  if (archive_entry_hardlink(entry)) return "entry \"" + path + "\" is a hard link";
  return {};
}

std::string archiveError(archive* a, const char* fallback) {
  const char* text = archive_error_string(a);
  return text && text[0] ? text : fallback;
}

// Copies one entry's data, counting what is written against the whole archive's budget.
UnzipResult copyData(archive* reader, archive* writer, const UnzipLimits& limits, uint64_t& written,
                     std::string& error) {
  const void* block = nullptr;
  size_t size = 0;
  la_int64_t offset = 0;
  for (;;) {
    if (limits.cancel && limits.cancel->load(std::memory_order_relaxed)) {
      error = "unpacking was cancelled";
      return UnzipResult::cancelled;
    }
    const int r = archive_read_data_block(reader, &block, &size, &offset);
    if (r == ARCHIVE_EOF) return UnzipResult::unpacked;
    if (r != ARCHIVE_OK) {
      error = archiveError(reader, "the archive's data cannot be read");
      return UnzipResult::unreadable;
    }
    if (size > limits.maxTotalBytes - written) {
      error = "the archive unpacks to more than " + std::to_string(limits.maxTotalBytes) + " bytes";
      return UnzipResult::tooLarge;
    }
    written += size;
    if (archive_write_data_block(writer, block, size, offset) != ARCHIVE_OK) {
      error = archiveError(writer, "an entry cannot be written");
      return UnzipResult::unreadable;
    }
  }
}

}  // namespace

UnzipResult unzipArchive(const std::string& archivePath, const std::string& folder,
                         const UnzipLimits& limits, std::string& error) {
  error.clear();
  archive* reader = archive_read_new();
  archive* writer = archive_write_disk_new();
  if (!reader || !writer) {
    if (reader) archive_read_free(reader);
    if (writer) archive_write_free(writer);
    error = "the unpacker could not be started";
    return UnzipResult::notStarted;
  }
  archive_read_support_format_zip(reader);
  // Modes come from the archive but never set-id bits; owners and times are not restored.
  archive_write_disk_set_options(writer, ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
  UnzipResult result = UnzipResult::unpacked;
  uint64_t written = 0;
  uint64_t entries = 0;
  bool ok = true;
  if (archive_read_open_filename(reader, archivePath.c_str(), 64 * 1024) != ARCHIVE_OK) {
    error = archiveError(reader, "the archive cannot be opened");
    ok = false;
  }
  const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  while (ok) {
    archive_entry* entry = nullptr;
    const int r = archive_read_next_header(reader, &entry);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
      error = archiveError(reader, "the archive cannot be read");
      ok = false;
      break;
    }
    if (++entries > limits.maxEntries) {
      error = "the archive holds more than " + std::to_string(limits.maxEntries) + " entries";
      result = UnzipResult::tooLarge;
      ok = false;
      break;
    }
    error = refusal(entry);
    if (!error.empty()) {
      ok = false;
      break;
    }
    archive_entry_set_pathname(entry, (base + archive_entry_pathname(entry)).c_str());
    // Files and folders without a usable mode in the archive still get ordinary permissions.
    const mode_t type = archive_entry_filetype(entry);
    if ((archive_entry_perm(entry) & 0700) == 0 && type != AE_IFLNK)
      archive_entry_set_perm(entry, type == AE_IFDIR ? 0755 : 0644);
    archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);
    // The size an entry declares is not trusted: left set, the writer would stretch the file to it
    // (as a hole) whatever the data held. The file is as long as what is written.
    if (type == AE_IFREG) archive_entry_unset_size(entry);
    if (archive_write_header(writer, entry) != ARCHIVE_OK) {
      error = archiveError(writer, "an entry cannot be written");
      ok = false;
      break;
    }
    // Every entry's data is read, whatever size it declares: a declared 0 may hide a body.
    if (archive_entry_filetype(entry) == AE_IFREG) {
      const UnzipResult copied = copyData(reader, writer, limits, written, error);
      if (copied != UnzipResult::unpacked) {
        result = copied;
        ok = false;
        break;
      }
    }
    if (archive_write_finish_entry(writer) != ARCHIVE_OK) {
      error = archiveError(writer, "an entry cannot be finished");
      ok = false;
      break;
    }
  }
  if (archive_write_close(writer) != ARCHIVE_OK && ok) {
    error = archiveError(writer, "the unpacked files cannot be finished");
    ok = false;
  }
  archive_read_free(reader);
  archive_write_free(writer);
  if (ok) return UnzipResult::unpacked;
  return result == UnzipResult::unpacked ? UnzipResult::unreadable : result;
}

}  // namespace tarnu::platform
