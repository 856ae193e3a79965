// Writes a JSON text value by value onto the end of a string: the writer places the commas, quotes
// and colons, the caller the order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnu {

class JsonWriter {
 public:
  // The first key or value is appended as it is, whatever the text holds before it.
  explicit JsonWriter(std::string& text) : text_(text) {}

  // For text that already holds a member or element of the open object or array (written by
  // someone else): the first key or value begins with a comma.
  static JsonWriter continuing(std::string& text);

  // A key, a value or an opening begins with a comma when it follows a value of the same object
  // or array.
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

  // The member "name":"text" only when the text is not empty.
  JsonWriter& stringIfAny(std::string_view name, std::string_view text);

  JsonWriter& endObject();
  JsonWriter& endArray();

  // The text to append exactly one whole value to, after the comma it needs: for writers that
  // take the text itself.
  std::string& valueText();

 private:
  void separate();
  JsonWriter& wrote();

  std::string& text_;
  bool needsComma_ = false;
};

}  // namespace tarnu
