// Number and string-literal writing for JSON documents.
#include "core/json_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace tarnu {

void jsonAppendNumber(std::string& text, double value) {
  if (!std::isfinite(value)) {
    text += "null";
    return;
  }
  // std::to_chars without a format gives the shortest round-trip text, choosing fixed or exponent
  // notation by length (fixed on a tie), with at least two exponent digits, and never reads the
  // locale.
  char buffer[64];
  const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
  text.append(buffer, result.ptr);
}

void jsonAppendQuoted(std::string& text, const char* s) {
  jsonAppendQuoted(text, s, std::strlen(s));
}

void jsonAppendQuoted(std::string& text, const char* s, size_t size) {
  static const char kHex[] = "0123456789abcdef";
  text += '"';
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(s);
  for (size_t i = 0; i < size; ++i) {
    const unsigned char c = bytes[i];
    switch (c) {
      case '"': text += "\\\""; break;
      case '\\': text += "\\\\"; break;
      case 0x08: text += "\\b"; break;
      case 0x0C: text += "\\f"; break;
      case 0x0A: text += "\\n"; break;
      case 0x0D: text += "\\r"; break;
      case 0x09: text += "\\t"; break;
      default:
        if (c < 0x20) {
          text += "\\u00";
          text += kHex[c >> 4];
          text += kHex[c & 0x0F];
        } else {
          text += static_cast<char>(c);
        }
    }
  }
  text += '"';
}

}  // namespace tarnu
