// The JSON writer: separators, then the text helpers' values.
#include "core/json_writer.h"

#include <charconv>

#include "core/json_text.h"

namespace tarnu {

void JsonWriter::separate() {
  if (text_.empty()) return;
  const char last = text_.back();
  if (last != '{' && last != '[' && last != ':' && last != ',') text_ += ',';
}

JsonWriter& JsonWriter::beginObject() {
  separate();
  text_ += '{';
  return *this;
}

JsonWriter& JsonWriter::beginArray() {
  separate();
  text_ += '[';
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  separate();
  jsonAppendQuoted(text_, name.data(), name.size());
  text_ += ':';
  return *this;
}

JsonWriter& JsonWriter::string(const char* s) {
  separate();
  jsonAppendQuoted(text_, s);
  return *this;
}

JsonWriter& JsonWriter::string(std::string_view s) {
  separate();
  jsonAppendQuoted(text_, s.data(), s.size());
  return *this;
}

JsonWriter& JsonWriter::number(double value) {
  separate();
  jsonAppendNumber(text_, value);
  return *this;
}

JsonWriter& JsonWriter::integer(std::int64_t value) {
  separate();
  char buffer[24];
  const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
  text_.append(buffer, result.ptr);
  return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
  separate();
  text_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::null() {
  separate();
  text_ += "null";
  return *this;
}

JsonWriter& JsonWriter::json(std::string_view value) {
  separate();
  text_ += value;
  return *this;
}

JsonWriter& JsonWriter::endObject() {
  text_ += '}';
  return *this;
}

JsonWriter& JsonWriter::endArray() {
  text_ += ']';
  return *this;
}

std::string& JsonWriter::valueText() {
  separate();
  return text_;
}

}  // namespace tarnu
