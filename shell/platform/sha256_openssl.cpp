// SHA-256 on OpenSSL's libcrypto, through the EVP digest interface.
#include "platform/sha256.h"

#include <cstring>

#include <openssl/evp.h>

namespace tarnu::platform {

bool sha256(const void* data, size_t length, uint8_t digest[kSha256DigestBytes]) {
  static const unsigned char kEmpty = 0;
  unsigned int written = 0;
  const bool ok = EVP_Digest(length == 0 ? &kEmpty : data, length, digest, &written, EVP_sha256(),
                             nullptr) == 1 &&
                  written == kSha256DigestBytes;
  if (!ok) std::memset(digest, 0, kSha256DigestBytes);
  return ok;
}

Sha256Stream::Sha256Stream() : context_(EVP_MD_CTX_new()), ok_(false) {
  ok_ = context_ != nullptr &&
        EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(context_), EVP_sha256(), nullptr) == 1;
}

Sha256Stream::~Sha256Stream() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context_)); }

void Sha256Stream::update(const void* data, size_t length) {
  if (ok_ && length != 0)
    ok_ = EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_), data, length) == 1;
}

bool Sha256Stream::finish(uint8_t digest[kSha256DigestBytes]) {
  unsigned int written = 0;
  const bool ok = ok_ &&
                  EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(context_), digest, &written) == 1 &&
                  written == kSha256DigestBytes;
  ok_ = false;
  if (!ok) std::memset(digest, 0, kSha256DigestBytes);
  return ok;
}

}  // namespace tarnu::platform
