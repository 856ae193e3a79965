// Host name conversion and validator classification.
#include "controller/host_identity.h"

#include <cstring>

namespace tarnu {

namespace {

// Bytes of one code point in UTF-8 into `buf`; returns the count.
std::size_t encodeUtf8(char32_t cp, char (&buf)[4]) {
  if (cp < 0x80) {
    buf[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    buf[0] = static_cast<char>(0xC0 | (cp >> 6));
    buf[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    buf[0] = static_cast<char>(0xE0 | (cp >> 12));
    buf[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    buf[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  buf[0] = static_cast<char>(0xF0 | (cp >> 18));
  buf[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  buf[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  buf[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

bool contains(const char* text, const char* word) { return std::strstr(text, word) != nullptr; }

}  // namespace

void hostNameToUtf8(const char16_t* name, std::size_t units, char (&out)[128]) {
  std::memset(out, 0, sizeof out);
  if (!name) return;
  std::size_t used = 0;
  for (std::size_t i = 0; i < units && name[i] != 0;) {
    char32_t cp = name[i++];
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (i < units && name[i] >= 0xDC00 && name[i] <= 0xDFFF)
        cp = 0x10000 + ((cp - 0xD800) << 10) + (name[i++] - 0xDC00);
      else
        cp = 0xFFFD;
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    char bytes[4];
    const std::size_t n = encodeUtf8(cp, bytes);
    if (used + n > kHostNameMaxBytes) break;
    std::memcpy(out + used, bytes, n);
    used += n;
  }
}

ValidatorHost classifyValidatorHost(const char* name) {
  if (!name) return ValidatorHost::None;
  if (contains(name, "pluginval") || contains(name, "Pluginval")) return ValidatorHost::Pluginval;
  if (contains(name, "auval")) return ValidatorHost::Auval;
  if (contains(name, "clap-validator") || contains(name, "clap_validator"))
    return ValidatorHost::ClapValidator;
  if (contains(name, "Validator") || contains(name, "validator"))
    return ValidatorHost::SteinbergValidator;
  if (contains(name, "Tarnu") || contains(name, "tarnu")) return ValidatorHost::TarnuProbe;
  return ValidatorHost::None;
}

}  // namespace tarnu
