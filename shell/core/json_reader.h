// Cursor-based JSON reading primitives behind the document parsers: bounded by the range, no NUL
// needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarnu {

// The cursor of every document parser: never reads at or beyond `end`, only moves forward.
struct Reader {
  const unsigned char* cur;
  const unsigned char* end;
};

inline Reader makeReader(const void* data, size_t length) {
  const unsigned char* begin = static_cast<const unsigned char*>(data);
  return Reader{begin, begin + length};
}

// Space, tab, line feed and carriage return; nothing else.
inline bool isJsonSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

inline void skipWhitespace(Reader& r) {
  while (r.cur != r.end && isJsonSpace(*r.cur)) ++r.cur;
}

// After whitespace: true when the next byte is `c` (not consumed).
inline bool peekByte(Reader& r, unsigned char c) {
  skipWhitespace(r);
  return r.cur != r.end && *r.cur == c;
}

// After whitespace: consumes `c` when it is the next byte.
inline bool consumeByte(Reader& r, unsigned char c) {
  if (!peekByte(r, c)) return false;
  ++r.cur;
  return true;
}

// True when only whitespace is left in the range.
inline bool atDocumentEnd(Reader& r) {
  skipWhitespace(r);
  return r.cur == r.end;
}

// Reads one string; the unescaped bytes are appended to `out` when given. A \u escape gives its
// character as UTF-8 (a surrogate pair one character, U+0000 a NUL byte); one that names no
// character (bad digits, a lone surrogate) gives a single "?" for itself and its four bytes.
bool parseString(Reader& r, std::string* out);

// The \u escape whose four hexadecimal digits start at p (after its backslash and u), all before
// end: their code unit, or the code point of a surrogate pair when a high surrogate is followed by
// a \u escape of a low one; `length` is then the bytes it took from p (4 or 10). -1 for fewer or
// bad digits. A lone surrogate is returned as it is; what becomes of it is the caller's choice.
long readUnicodeEscape(const unsigned char* p, const unsigned char* end, size_t& length);

// Appends the code point cp (at most U+10FFFF) as one to four bytes of UTF-8.
void appendUtf8(std::string& out, unsigned long cp);

// Reads one number by the C library's strtod rules in the "C" locale, bounded by the range. On
// failure the cursor stays on the first non-whitespace byte and `out` is untouched.
bool parseNumber(Reader& r, double* out);

// Reads the literal true or false (only the letters; what follows is the caller's business).
bool parseBoolLiteral(Reader& r, bool* out);

// Skips one value of any kind; false when it is malformed or stands deeper than 32 levels.
bool skipValue(Reader& r, int32_t depth);

// Walks one object by the shared object rules. `member(key, reader)` reads or skips the value at
// the cursor and returns false to fail the walk.
template <class Member>
bool walkObject(Reader& r, Member&& member) {
  if (!consumeByte(r, '{')) return false;
  if (consumeByte(r, '}')) return true;
  std::string key;
  for (;;) {
    key.clear();
    if (!parseString(r, &key)) return false;
    if (!consumeByte(r, ':')) return false;
    skipWhitespace(r);
    if (!member(static_cast<const std::string&>(key), r)) return false;
    skipWhitespace(r);
    if (r.cur == r.end) return false;
    const unsigned char c = *r.cur++;
    if (c == '}') return true;
    if (c != ',') return false;
  }
}

// Walks one array by the shared array rules; `element(reader)` reads or skips one element.
template <class Element>
bool walkArray(Reader& r, Element&& element) {
  if (!consumeByte(r, '[')) return false;
  if (consumeByte(r, ']')) return true;
  for (;;) {
    skipWhitespace(r);
    if (!element(r)) return false;
    skipWhitespace(r);
    if (r.cur == r.end) return false;
    const unsigned char c = *r.cur++;
    if (c == ']') return true;
    if (c != ',') return false;
  }
}

// Number-to-integer conversions shared by the readers; NaN and out-of-range values never reach a
// cast. Truncation toward zero, limited to the int32 range; NaN gives 0.
int32_t truncateToInt32(double v);
// floor(v + 0.5) limited to lo..hi; NaN gives 0.
int32_t roundHalfUpClamped(double v, int32_t lo, int32_t hi);

}  // namespace tarnu
