// Fuzzes the sound pack's JSON tree reader: any bytes parse or fail without reading past the input,
// and an accepted tree holds only the field its type names.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "banks/pack_json.h"

namespace {

void check(const tarnu::JsonValue& v, int depth) {
  if (depth > 32 || v.type > tarnu::JsonValue::kObject) std::abort();
  if (v.type != tarnu::JsonValue::kString && !v.string.empty()) std::abort();
  if (v.type != tarnu::JsonValue::kArray && !v.array.empty()) std::abort();
  if (v.type != tarnu::JsonValue::kObject && !v.object.empty()) std::abort();
  for (const tarnu::JsonValue& e : v.array) check(e, depth + 1);
  for (const auto& m : v.object) {
    if (m.first.find('\0') == std::string::npos && v.find(m.first.c_str()) != &m.second)
      std::abort();
    check(m.second, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so a read past the end is caught.
  const std::vector<uint8_t> bytes(data, data + size);
  tarnu::JsonValue value;
  if (tarnu::parseJsonDocument(bytes, value)) check(value, 0);
  return 0;
}
