// Hexadecimal text of the platform's SHA-256.
#include "banks/sha256_hex.h"

#include <cstdint>

#include "platform/sha256.h"

namespace tarnu {

std::string sha256Hex(const void* data, size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  uint8_t digest[platform::kSha256DigestBytes];
  platform::sha256(data, length, digest);
  std::string text;
  text.reserve(2 * platform::kSha256DigestBytes);
  for (uint8_t b : digest) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 15]);
  }
  return text;
}

}  // namespace tarnu
