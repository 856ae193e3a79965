// Writes a JSON text value by value: the writer places the commas, quotes and colons, the caller
// the order. It keeps no state of its own, so writers that append to the same text mix freely.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnu {

class JsonWriter {
 public:
  explicit JsonWriter(std::string& text) : text_(text) {}

  // Each of these starts with a comma unless the text is empty or ends where a value may begin
  // ("{", "[", ":" or ","); the text is never given whitespace, so its last byte tells.
  JsonWriter& beginObject();
  JsonWriter& beginArray();
  JsonWriter& key(std::string_view name);  // "name": with the value to follow
  JsonWriter& string(const char* s);       // NUL-terminated
  JsonWriter& string(std::string_view s);  // counted; NUL bytes are written as \u0000
  JsonWriter& number(double value);        // as jsonAppendNumber: shortest form, null if not finite
  JsonWriter& integer(std::int64_t value);  // plain decimal
  JsonWriter& boolean(bool value);
  JsonWriter& null();
  JsonWriter& json(std::string_view value);  // a value already written as JSON, copied as it is

  JsonWriter& endObject();
  JsonWriter& endArray();

  // The text to append one whole value to, after the comma it needs: for writers that take the
  // text itself.
  std::string& valueText();

 private:
  void separate();

  std::string& text_;
};

}  // namespace tarnu
