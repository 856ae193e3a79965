// Hexadecimal text of the platform's SHA-256.
#include "banks/sha256_hex.h"

#include <cstdint>

#include "platform/sha256.h"

namespace tarnu {

std::string sha256Hex(const void* data, size_t length) {
  uint8_t digest[platform::kSha256DigestBytes];
  platform::sha256(data, length, digest);
  return digestHex(digest);
}

std::string digestHex(const uint8_t* digest) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * platform::kSha256DigestBytes);
  for (size_t i = 0; i < platform::kSha256DigestBytes; ++i) {
    text.push_back(kDigits[digest[i] >> 4]);
    text.push_back(kDigits[digest[i] & 15]);
  }
  return text;
}

}  // namespace tarnu
