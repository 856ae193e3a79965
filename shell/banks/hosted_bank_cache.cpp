// The bank cache root and the digest texts that may name a pack inside it.
#include "banks/hosted_bank_cache.h"

#include "platform/files.h"
#include "platform/user_folders.h"

namespace tarnu {

std::string hostedBankCacheRoot() {
  const std::string user = platform::userApplicationDataFolder();
  if (user.empty()) return {};
  const std::string root = user + "/Tarnu/banks";
  return platform::createDirectories(root) ? root : std::string();
}

bool isCacheDigest(const std::string& digest) {
  if (digest.size() != 64) return false;
  for (char c : digest)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace tarnu
