// Hosted sound packs: a zip archive fetched once over https against a pinned SHA-256 and kept,
// unpacked, in the bank cache; and the folder picker, which this build does not have.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace tarnu {

// What a hosted pack may be: its archive, checked while it arrives, and what the archive unpacks
// to, checked while it is extracted. Past either the download fails and leaves nothing behind.
constexpr uint64_t kHostedArchiveMaxBytes = uint64_t{256} << 20;
constexpr uint64_t kHostedUnpackedMaxBytes = uint64_t{1} << 30;
constexpr uint64_t kHostedUnpackedMaxEntries = 10000;

// The checks made before any network access: the pin, the cache root, the pack already in the
// cache, the url and its scheme.
enum class HostedBankStep {
  cached,    // `path` is the pack's cache folder
  failed,    // `error` says why
  download,  // `path` is the cache folder the download is to fill
};
HostedBankStep prepareHostedBank(const std::string& url, const std::string& pin, std::string& path,
                                 std::string& error);

// The download itself, for a prepared pack: the transfer, the pin, unpacking into a staging folder
// and the move into `cacheFolder`. False with `error` on any failure, which leaves no cache folder
// and no staging folder; a raised `cancel` ends it at the next step or network poll.
bool downloadHostedBank(const std::string& url, const std::string& pin,
                        const std::string& cacheFolder, const std::atomic<bool>* cancel,
                        std::string& error);

// Makes the pack pinned by `pin` available in the cache, downloading `url` only when it is not
// there yet. True: `outPath` is the pack's cache folder and `outError` empty. False: `outError`
// says why and `outPath` is empty; no cache folder is left for a failed download. Blocks its
// caller for the whole transfer and unpacking.
bool fetchHostedBank(const std::string& url, const std::string& pin, std::string& outPath,
                     std::string& outError);

// One download on a thread of its own, so the thread that asked is never blocked by the network.
// The owner polls finished(); the destructor cancels a running download without waiting for it:
// its thread ends on its own and is joined later, at the latest when the module is unloaded.
class HostedBankTransfer {
 public:
  // Starts downloading at once. When no thread can be started the transfer is finished, failed.
  HostedBankTransfer(const std::string& url, const std::string& pin,
                     const std::string& cacheFolder);
  ~HostedBankTransfer();
  HostedBankTransfer(const HostedBankTransfer&) = delete;
  HostedBankTransfer& operator=(const HostedBankTransfer&) = delete;

  bool finished() const;
  // Meaningful once finished.
  bool succeeded() const;
  const std::string& error() const;

  struct Work;

 private:
  std::unique_ptr<Work> work_;
};

// Always false with "this build has no folder picker" and an empty path.
bool pickBankFolder(std::string& path, std::string& error);

}  // namespace tarnu
