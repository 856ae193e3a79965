// SHA-256 digest of a byte range, through the platform's crypto library.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnu::platform {

constexpr size_t kSha256DigestBytes = 32;

// Fills `digest` with the SHA-256 of `length` bytes at `data` (null allowed when length is 0).
// False only when the crypto library fails; `digest` is then zeroed.
bool sha256(const void* data, size_t length, uint8_t digest[kSha256DigestBytes]);

}  // namespace tarnu::platform
