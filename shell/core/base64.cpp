// Base64 writing and strict, bounded reading.
#include "core/base64.h"

namespace tarnu {

namespace {
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

void base64Append(std::string& text, const uint8_t* data, size_t size) {
  if (size == 0) return;
  text.reserve(text.size() + (size + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const uint32_t group = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
    text += kAlphabet[(group >> 18) & 63];
    text += kAlphabet[(group >> 12) & 63];
    text += kAlphabet[(group >> 6) & 63];
    text += kAlphabet[group & 63];
  }
  const size_t rest = size - i;
  if (rest == 1) {
    const uint32_t group = uint32_t{data[i]} << 16;
    text += kAlphabet[(group >> 18) & 63];
    text += kAlphabet[(group >> 12) & 63];
    text += "==";
  } else if (rest == 2) {
    const uint32_t group = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8);
    text += kAlphabet[(group >> 18) & 63];
    text += kAlphabet[(group >> 12) & 63];
    text += kAlphabet[(group >> 6) & 63];
    text += '=';
  }
}

int base64Digit(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  if (u >= 'A' && u <= 'Z') return u - 'A';
  if (u >= 'a' && u <= 'z') return u - 'a' + 26;
  if (u >= '0' && u <= '9') return u - '0' + 52;
  if (u == '+') return 62;
  if (u == '/') return 63;
  return -1;
}

bool base64Decode(const std::string& text, std::vector<uint8_t>& out, size_t maxBytes) {
  const size_t length = text.size();
  if (length % 4 != 0) return false;
  if (length == 0) {
    out.clear();
    return true;
  }
  size_t padding = 0;
  if (text[length - 1] == '=') ++padding;
  if (text[length - 2] == '=') ++padding;
  const size_t outSize = length / 4 * 3 - padding;
  if (outSize > maxBytes) return false;

  out.clear();
  out.reserve(outSize);
  for (size_t g = 0; g < length; g += 4) {
    const bool last = g + 4 == length;
    int digits[4];
    for (size_t k = 0; k < 4; ++k) {
      const char c = text[g + k];
      if (c == '=' && k >= 2 && last) {
        digits[k] = 0;
        continue;
      }
      digits[k] = base64Digit(c);
      if (digits[k] < 0) return false;
    }
    const uint32_t group = (uint32_t(digits[0]) << 18) | (uint32_t(digits[1]) << 12) |
                           (uint32_t(digits[2]) << 6) | uint32_t(digits[3]);
    const uint8_t bytes[3] = {uint8_t(group >> 16), uint8_t(group >> 8), uint8_t(group)};
    for (size_t k = 0; k < 3 && out.size() < outSize; ++k) out.push_back(bytes[k]);
  }
  return true;
}

}  // namespace tarnu
