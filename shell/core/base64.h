// Standard base64 (RFC 4648 alphabet, "=" padding, no line breaks) for opaque bytes inside
// documents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnu {

// Appends the base64 form of `size` bytes; nothing for size 0.
void base64Append(std::string& text, const uint8_t* data, size_t size);

// The value 0..63 of one alphabet character, -1 for any other character ("=" included).
int base64Digit(char c);

// Strict decoding: true when the whole text decoded and fits maxBytes; `out` then holds exactly the
// bytes. A text whose length is not a multiple of 4, or whose size exceeds maxBytes, leaves `out`
// as it was; a bad group later on leaves the bytes before it, which callers discard.
bool base64Decode(const std::string& text, std::vector<uint8_t>& out, size_t maxBytes);

}  // namespace tarnu
