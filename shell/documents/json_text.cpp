// Number and string-literal writing for JSON documents.
#include "documents/json_text.h"

#include <charconv>
#include <cmath>

namespace tarnu {

void jsonAppendNumber(std::string& text, double value) {
  if (!std::isfinite(value)) {
    text += "null";
    return;
  }
  // std::to_chars without a format gives the shortest round-trip text, choosing fixed or exponent
  // notation by length (fixed on a tie), with at least two exponent digits, and never reads the locale.
  char buffer[64];
  const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
  text.append(buffer, result.ptr);
}

void jsonAppendQuoted(std::string& text, const char* s) {
  static const char kHex[] = "0123456789abcdef";
  text += '"';
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p != 0; ++p) {
    const unsigned char c = *p;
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
