// The pinned download of a hosted sound pack into the bank cache. The archive is verified in memory
// before anything touches the disk, unpacked into a staging folder beside its cache folder, and
// moved into place only at the end, so a failure never leaves a cache entry behind.
#include "banks/hosted_bank_download.h"

#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "banks/hosted_bank_cache.h"
#include "banks/sha256_hex.h"
#include "platform/files.h"
#include "platform/https_fetch.h"
#include "platform/unzip.h"

namespace tarnu {
namespace {

bool isHexPin(const std::string& pin) {
  if (pin.size() != 64) return false;
  for (char c : pin)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

unsigned stagingNumber() {
  std::random_device source;
  return std::uniform_int_distribution<unsigned>(0, 999999)(source);
}

bool fail(std::string& outError, const char* message) {
  outError = message;
  return false;
}

// The folder of the unpacked pack: staging itself when bank.json is at its top, else its one
// visible subfolder when there is exactly one, else staging again.
std::string packFolder(const std::string& staging) {
  if (platform::pathExists(staging + "/bank.json")) return staging;
  std::vector<platform::DirectoryEntry> entries;
  platform::listDirectory(staging, entries);
  std::string only;
  int folders = 0;
  for (const platform::DirectoryEntry& e : entries) {
    if (e.name.empty() || e.name[0] == '.' || !e.isDirectory) continue;
    only = e.name;
    ++folders;
  }
  return folders == 1 ? staging + "/" + only : staging;
}

bool cancelled(const std::atomic<bool>* cancel) {
  return cancel && cancel->load(std::memory_order_relaxed);
}

}  // namespace

HostedBankStep prepareHostedBank(const std::string& url, const std::string& pin, std::string& path,
                                 std::string& error) {
  path.clear();
  error.clear();
  if (!isHexPin(pin)) {
    error = "a hosted bank must pin a 64-hex sha256";
    return HostedBankStep::failed;
  }
  const std::string root = hostedBankCacheRoot();
  if (root.empty()) {
    error = "cannot create the bank cache directory";
    return HostedBankStep::failed;
  }
  // Only a lowercase digest ever names a cache folder; any other pin can never match a download,
  // so it has no cache entry to find.
  path = root + "/" + pin;
  if (isCacheDigest(pin) && platform::isDirectory(path)) return HostedBankStep::cached;

  std::string scheme;
  if (!platform::urlScheme(url, scheme))
    error = "hosted bank url is not a valid URL";
  else if (scheme != "https")
    error = "hosted banks must be served over https";
  if (!error.empty()) {
    path.clear();
    return HostedBankStep::failed;
  }
  return HostedBankStep::download;
}

bool downloadHostedBank(const std::string& url, const std::string& pin,
                        const std::string& cacheFolder, const std::atomic<bool>* cancel,
                        std::string& error) {
  error.clear();
  platform::HttpsFetchLimits limits;
  limits.maxBodyBytes = kHostedArchiveMaxBytes;
  limits.cancel = cancel;
  platform::HttpsFetchResult fetched = platform::httpsFetch(url, limits);
  if (!fetched.transferred) {
    error = fetched.error.empty() ? "download failed" : fetched.error;
    return false;
  }
  if (fetched.status != 200) {
    error = "HTTP " + std::to_string(fetched.status);
    return false;
  }

  const std::string digest = sha256Hex(fetched.body.data(), fetched.body.size());
  if (!isCacheDigest(pin) || digest != pin) {
    error = "downloaded bytes hash to " + digest.substr(0, 16) +
            "\xE2\x80\xA6 which does not match the pinned sha256";
    return false;
  }
  if (cancelled(cancel)) return fail(error, "the download was cancelled");

  const std::string staging = cacheFolder + ".staging-" + std::to_string(stagingNumber());
  platform::removeTree(staging);
  if (!platform::createDirectories(staging))
    return fail(error, "cannot create the staging directory");
  const std::string archive = staging + "/bank.zip";
  if (!platform::writeFileAtomically(archive, fetched.body)) {
    platform::removeTree(staging);
    return fail(error, "cannot write the downloaded archive");
  }
  fetched.body = {};

  std::string unpackError;
  const platform::UnzipLimits unpackLimits{kHostedUnpackedMaxBytes, kHostedUnpackedMaxEntries,
                                           cancel};
  const platform::UnzipResult unpacked =
      platform::unzipArchive(archive, staging, unpackLimits, unpackError);
  platform::removeTree(archive);
  if (unpacked != platform::UnzipResult::unpacked) {
    platform::removeTree(staging);
    switch (unpacked) {
      case platform::UnzipResult::notStarted:
        return fail(error, "cannot unpack the downloaded archive");
      case platform::UnzipResult::cancelled: return fail(error, "the download was cancelled");
      // The archive's own words say which limit it passed.
      case platform::UnzipResult::tooLarge: error = unpackError; return false;
      default: return fail(error, "the downloaded archive is not a readable zip");
    }
  }

  const std::string pack = packFolder(staging);
  platform::removeTree(cacheFolder);
  if (!platform::movePath(pack, cacheFolder)) {
    platform::removeTree(staging);
    return fail(error, "cannot move the unpacked bank into the cache");
  }
  platform::removeTree(staging);
  return true;
}

bool fetchHostedBank(const std::string& url, const std::string& pin, std::string& outPath,
                     std::string& outError) {
  switch (prepareHostedBank(url, pin, outPath, outError)) {
    case HostedBankStep::cached: return true;
    case HostedBankStep::failed: return false;
    case HostedBankStep::download: break;
  }
  if (downloadHostedBank(url, pin, outPath, nullptr, outError)) return true;
  outPath.clear();
  return false;
}

struct HostedBankTransfer::Work {
  std::string url;
  std::string pin;
  std::string cacheFolder;
  std::atomic<bool> cancel{false};
  std::atomic<bool> finished{false};
  bool succeeded = false;  // written by the thread before `finished`, read after it
  std::string error;
  std::thread thread;

  void run() {
    // Nothing may throw out of a thread; running out of memory fails the download.
    try {
      succeeded = downloadHostedBank(url, pin, cacheFolder, &cancel, error);
    } catch (...) {
      succeeded = false;
    }
    finished.store(true, std::memory_order_release);
  }
};

namespace {

// Cancelled transfers whose threads may still be ending. Their owner's thread (the host's UI
// thread) never waits for them: a thread can take a while to notice its cancel, and libcurl may be
// in a name lookup it cannot stop. Ended threads are joined when another transfer is handed over,
// the rest when the module is unloaded or the process ends, so no thread outlives the module's
// code.
class TransferReaper {
 public:
  using Work = HostedBankTransfer::Work;

  ~TransferReaper() {
    std::lock_guard<std::mutex> hold(lock_);
    for (std::unique_ptr<Work>& work : cancelled_)
      if (work->thread.joinable()) work->thread.join();
  }

  void adopt(std::unique_ptr<Work> work) {
    std::lock_guard<std::mutex> hold(lock_);
    for (auto it = cancelled_.begin(); it != cancelled_.end();) {
      if ((*it)->finished.load(std::memory_order_acquire)) {
        (*it)->thread.join();  // its last step, already taken or about to be
        it = cancelled_.erase(it);
      } else {
        ++it;
      }
    }
    // Should even this allocation fail, waiting here is the only safe way left.
    try {
      cancelled_.push_back(std::move(work));
    } catch (...) {
      if (work && work->thread.joinable()) work->thread.join();
    }
  }

 private:
  std::mutex lock_;
  std::vector<std::unique_ptr<Work>> cancelled_;
};

TransferReaper& reaper() {
  static TransferReaper instance;
  return instance;
}

}  // namespace

HostedBankTransfer::HostedBankTransfer(const std::string& url, const std::string& pin,
                                       const std::string& cacheFolder)
    : work_(new Work) {
  work_->url = url;
  work_->pin = pin;
  work_->cacheFolder = cacheFolder;
  try {
    work_->thread = std::thread([work = work_.get()] { work->run(); });
  } catch (...) {
    work_->error = "download failed";
    work_->finished.store(true, std::memory_order_release);
  }
}

HostedBankTransfer::~HostedBankTransfer() {
  work_->cancel.store(true, std::memory_order_relaxed);
  if (work_->thread.joinable()) reaper().adopt(std::move(work_));
}

bool HostedBankTransfer::finished() const {
  return work_->finished.load(std::memory_order_acquire);
}
bool HostedBankTransfer::succeeded() const { return finished() && work_->succeeded; }
const std::string& HostedBankTransfer::error() const { return work_->error; }

bool pickBankFolder(std::string& path, std::string& error) {
  path.clear();
  error = "this build has no folder picker";
  return false;
}

}  // namespace tarnu
