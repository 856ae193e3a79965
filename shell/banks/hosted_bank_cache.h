// The per-user bank cache: one unpacked sound pack per pinned SHA-256, under the user's data
// folder.
#pragma once

#include <string>

namespace tarnu {

// The cache root (the user's data folder, then "Tarnu" and "banks"), created with every missing
// parent. Empty when there is no user folder or the folders cannot be created.
std::string hostedBankCacheRoot();

// True when `digest` is exactly 64 lowercase hexadecimal digits: the only texts that ever name a
// folder inside the cache.
bool isCacheDigest(const std::string& digest);

}  // namespace tarnu
