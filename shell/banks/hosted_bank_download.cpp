// The pinned download of a hosted sound pack into the bank cache. The archive is verified in memory
// before anything touches the disk, unpacked into a staging folder beside its cache folder, and
// moved into place only at the end, so a failure never leaves a cache entry behind.
#include "banks/hosted_bank_download.h"

#include <random>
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

}  // namespace

bool fetchHostedBank(const std::string& url, const std::string& pin, std::string& outPath, std::string& outError) {
  outPath.clear();
  outError.clear();
  if (!isHexPin(pin)) return fail(outError, "a hosted bank must pin a 64-hex sha256");
  const std::string root = hostedBankCacheRoot();
  if (root.empty()) return fail(outError, "cannot create the bank cache directory");

  // Only a lowercase digest ever names a cache folder; any other pin can never match a download,
  // so it has no cache entry to find.
  const std::string cacheFolder = root + "/" + pin;
  const bool cacheable = isCacheDigest(pin);
  if (cacheable && platform::isDirectory(cacheFolder)) {
    outPath = cacheFolder;
    return true;
  }

  std::string scheme;
  if (!platform::urlScheme(url, scheme)) return fail(outError, "hosted bank url is not a valid URL");
  if (scheme != "https") return fail(outError, "hosted banks must be served over https");

  platform::HttpsFetchResult fetched = platform::httpsFetch(url, platform::HttpsFetchLimits{});
  if (!fetched.transferred) {
    outError = fetched.error.empty() ? "download failed" : fetched.error;
    return false;
  }
  if (fetched.status != 200) {
    outError = "HTTP " + std::to_string(fetched.status);
    return false;
  }

  const std::string digest = sha256Hex(fetched.body.data(), fetched.body.size());
  if (!cacheable || digest != pin) {
    outError = "downloaded bytes hash to " + digest.substr(0, 16) +
               "\xE2\x80\xA6 which does not match the pinned sha256";
    return false;
  }

  const std::string staging = cacheFolder + ".staging-" + std::to_string(stagingNumber());
  platform::removeTree(staging);
  if (!platform::createDirectories(staging)) return fail(outError, "cannot create the staging directory");
  const std::string archive = staging + "/bank.zip";
  if (!platform::writeFileAtomically(archive, fetched.body)) {
    platform::removeTree(staging);
    return fail(outError, "cannot write the downloaded archive");
  }
  fetched.body = {};

  std::string unpackError;
  const platform::UnzipResult unpacked = platform::unzipArchive(archive, staging, unpackError);
  platform::removeTree(archive);
  if (unpacked != platform::UnzipResult::unpacked) {
    platform::removeTree(staging);
    return fail(outError, unpacked == platform::UnzipResult::notStarted
                              ? "cannot unpack the downloaded archive"
                              : "the downloaded archive is not a readable zip");
  }

  const std::string pack = packFolder(staging);
  platform::removeTree(cacheFolder);
  if (!platform::movePath(pack, cacheFolder)) {
    platform::removeTree(staging);
    return fail(outError, "cannot move the unpacked bank into the cache");
  }
  platform::removeTree(staging);
  outPath = cacheFolder;
  return true;
}

bool pickBankFolder(std::string& path, std::string& error) {
  path.clear();
  error = "this build has no folder picker";
  return false;
}

}  // namespace tarnu
