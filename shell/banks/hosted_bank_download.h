// Hosted sound packs: a zip archive fetched once over https against a pinned SHA-256 and kept,
// unpacked, in the bank cache; and the folder picker, which this build does not have.
#pragma once

#include <string>

namespace tarnu {

// Makes the pack pinned by `pin` available in the cache, downloading `url` only when it is not
// there yet. True: `outPath` is the pack's cache folder and `outError` empty. False: `outError`
// says why and `outPath` is empty; no cache folder is left for a failed download. Blocks its
// caller for the whole transfer and unpacking.
bool fetchHostedBank(const std::string& url, const std::string& pin, std::string& outPath, std::string& outError);

// Always false with "this build has no folder picker" and an empty path.
bool pickBankFolder(std::string& path, std::string& error);

}  // namespace tarnu
