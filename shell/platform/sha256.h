// SHA-256 digest of a byte range, through the platform's crypto library.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnu::platform {

constexpr size_t kSha256DigestBytes = 32;

// Fills `digest` with the SHA-256 of `length` bytes at `data` (null allowed when length is 0).
// False only when the crypto library fails; `digest` is then zeroed.
bool sha256(const void* data, size_t length, uint8_t digest[kSha256DigestBytes]);

// SHA-256 of bytes that arrive in pieces, so a large file is hashed through a small buffer.
class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;

  void update(const void* data, size_t length);
  // The digest of everything given; false (and a zeroed digest) when the crypto library failed at
  // any step. Ends the stream.
  bool finish(uint8_t digest[kSha256DigestBytes]);

 private:
  void* context_;  // the crypto library's digest context; null when it could not be made
  bool ok_;
};

}  // namespace tarnu::platform
