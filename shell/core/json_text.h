// JSON writing helpers shared by every document writer: numbers and string literals appended to a
// text.
#pragma once

#include <cstddef>
#include <string>

namespace tarnu {

// Appends the shortest text that reads back as exactly `value` (fixed or exponent form, whichever
// is shorter, fixed on a tie), or null when the value is not finite. Independent of the process
// locale.
void jsonAppendNumber(std::string& text, double value);

// Appends `s` (NUL-terminated) as a JSON string literal, quotes included.
void jsonAppendQuoted(std::string& text, const char* s);

// The same for a counted byte string, which may hold NUL bytes (written as \u0000).
void jsonAppendQuoted(std::string& text, const char* s, size_t size);

}  // namespace tarnu
