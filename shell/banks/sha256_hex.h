// SHA-256 as the text the sound packs pin: 64 lowercase hexadecimal digits.
#pragma once

#include <cstddef>
#include <string>

namespace tarnu {

// The digest of `length` bytes at `data`, high digit of each byte first.
std::string sha256Hex(const void* data, size_t length);

}  // namespace tarnu
