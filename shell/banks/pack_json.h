// The sound pack's own JSON tree reader, for bank.json, instrument and preset documents: builds a
// tree, decodes \u escapes to UTF-8 and allows values down to 32 levels below the top one.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tarnu {

class JsonValue {
 public:
  enum : uint8_t { kNull = 0, kBoolean = 1, kNumber = 2, kString = 3, kArray = 4, kObject = 5 };

  uint8_t type = kNull;
  bool boolean = false;
  double number = 0.0;
  std::string string;
  std::vector<JsonValue> array;
  // std::string orders bytes as unsigned, so keys iterate in ascending bytewise order.
  std::map<std::string, JsonValue> object;

  // The member with exactly this key, or null when this is no object or has no such member.
  const JsonValue* find(const char* key) const;
  // The member's text when it is a string; otherwise the fallback.
  std::string str(const char* key, const char* fallback) const;
};

// True when `bytes` hold exactly one JSON value with only space, tab, LF or CR around it. On false
// `out` may be partly filled and is not to be used.
bool parseJsonDocument(const std::vector<uint8_t>& bytes, JsonValue& out);

}  // namespace tarnu
