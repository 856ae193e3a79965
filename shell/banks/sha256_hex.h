// SHA-256 as the text the sound packs pin: 64 lowercase hexadecimal digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarnu {

// The digest of `length` bytes at `data`, high digit of each byte first.
std::string sha256Hex(const void* data, size_t length);

// The text of a finished 32-byte digest.
std::string digestHex(const uint8_t* digest);

}  // namespace tarnu
