// The JSON writer: separators, then the text helpers' values.
#include "core/json_writer.h"

#include <charconv>

#include "core/json_text.h"

namespace tarnu {

// Writes JSON straight onto the end of a borrowed string, with one flag, needsComma_, deciding the
// commas. Openings, keys and values first go through separate(), which spends the flag; finished
// values and closings go through wrote(), which sets it again. No stack of open containers is
// kept, so the caller must pair begins with ends and follow each key with a value.
JsonWriter JsonWriter::continuing(std::string& text) {
  JsonWriter w(text);
  w.needsComma_ = true;
  return w;
}

void JsonWriter::separate() {
  if (needsComma_) text_ += ',';
  needsComma_ = false;
}

JsonWriter& JsonWriter::wrote() {
  needsComma_ = true;
  return *this;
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
  return wrote();
}

JsonWriter& JsonWriter::string(std::string_view s) {
  separate();
  jsonAppendQuoted(text_, s.data(), s.size());
  return wrote();
}

JsonWriter& JsonWriter::number(double value) {
  separate();
  jsonAppendNumber(text_, value);
  return wrote();
}

JsonWriter& JsonWriter::integer(std::int64_t value) {
  separate();
  // The longest int64 text, -9223372036854775808, has 20 characters, so the conversion cannot run
  // out of room.
  char buffer[24];
  const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
  text_.append(buffer, result.ptr);
  return wrote();
}

JsonWriter& JsonWriter::boolean(bool value) {
  separate();
  text_ += value ? "true" : "false";
  return wrote();
}

JsonWriter& JsonWriter::null() {
  separate();
  text_ += "null";
  return wrote();
}

JsonWriter& JsonWriter::json(std::string_view value) {
  separate();
  text_ += value;
  return wrote();
}

JsonWriter& JsonWriter::stringIfAny(std::string_view name, std::string_view text) {
  if (!text.empty()) key(name).string(text);
  return *this;
}

JsonWriter& JsonWriter::endObject() {
  // No separate() here: the flag is still set after a last member and would put a comma before the
  // brace.
  text_ += '}';
  return wrote();
}

JsonWriter& JsonWriter::endArray() {
  text_ += ']';
  return wrote();
}

std::string& JsonWriter::valueText() {
  separate();
  // Marked as written before the caller appends, so the next key gets its comma.
  wrote();
  return text_;
}

}  // namespace tarnu
