// SHA-256 on OpenSSL's libcrypto, through the EVP digest interface.
#include "platform/sha256.h"

#include <cstring>

#include <openssl/evp.h>

namespace tarnu::platform {

bool sha256(const void* data, size_t length, uint8_t digest[kSha256DigestBytes]) {
  static const unsigned char kEmpty = 0;
  unsigned int written = 0;
  const bool ok = EVP_Digest(length == 0 ? &kEmpty : data, length, digest, &written, EVP_sha256(), nullptr) == 1 &&
                  written == kSha256DigestBytes;
  if (!ok) std::memset(digest, 0, kSha256DigestBytes);
  return ok;
}

}  // namespace tarnu::platform
