// The reading primitives: strings, strtod-compatible numbers, literals and bounded value skipping.
#include "core/json_reader.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tarnu {

namespace {

constexpr int32_t kMaxDepth = 32;

bool isCSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(unsigned char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool startsWith(const Reader& r, const char* word) {
  const unsigned char* p = r.cur;
  for (; *word != 0; ++word, ++p) {
    if (p == r.end || *p != static_cast<unsigned char>(*word)) return false;
  }
  return true;
}

// For a text that std::from_chars found out of range: true when it overflowed (strtod gives an
// infinity), false when it underflowed (strtod gives zero). Decides by the sign of the order of
// magnitude: leading digits plus exponent, in the notation's own base.
bool overflowed(const unsigned char* p, const unsigned char* end, bool hex) {
  const int digitWeight = hex ? 4 : 1;
  long long order = 0;
  bool significant = false;
  for (; p != end && (hex ? isHexDigit(*p) : isDigit(*p)); ++p) {
    if (*p != '0') significant = true;
    if (significant) order += digitWeight;
  }
  if (p != end && *p == '.') {
    for (++p; p != end && (hex ? isHexDigit(*p) : isDigit(*p)); ++p) {
      if (*p != '0') significant = true;
      if (!significant) order -= digitWeight;
    }
  }
  long long exponent = 0;
  if (p != end && (hex ? (*p == 'p' || *p == 'P') : (*p == 'e' || *p == 'E'))) {
    ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    for (; p != end && isDigit(*p); ++p) {
      if (exponent < 1000000000LL) exponent = exponent * 10 + (*p - '0');
    }
    if (negative) exponent = -exponent;
  }
  return order + exponent > 0;
}

// The end of what std::from_chars took from the digits at `body`, with strtod's infinity or zero
// for a number out of range; null when it took nothing.
const unsigned char* fromCharsEnd(std::from_chars_result r, const unsigned char* body, bool hex,
                                  double& value) {
  const auto* stop = reinterpret_cast<const unsigned char*>(r.ptr);
  if (r.ec == std::errc()) return stop;
  if (r.ec == std::errc::result_out_of_range) {
    value = overflowed(body, stop, hex) ? std::numeric_limits<double>::infinity() : 0.0;
    return stop;
  }
  return nullptr;
}

// Parses an unsigned number body at p (after any sign); returns the end of what was used, or null.
const unsigned char* parseNumberBody(const unsigned char* p, const unsigned char* end,
                                     double& value) {
  if (p == end || *p == '+' || *p == '-') return nullptr;
  const char* first = reinterpret_cast<const char*>(p);
  const char* last = reinterpret_cast<const char*>(end);
  if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    const unsigned char* body = p + 2;
    const bool hasDigits =
        body != end &&
        (isHexDigit(*body) || (*body == '.' && body + 1 != end && isHexDigit(body[1])));
    if (hasDigits) {
      const std::from_chars_result r =
          std::from_chars(first + 2, last, value, std::chars_format::hex);
      if (const unsigned char* stop = fromCharsEnd(r, body, true, value)) return stop;
    }
    // "0x" without hexadecimal digits: strtod takes the 0 alone.
    value = 0.0;
    return p + 1;
  }
  const std::from_chars_result r = std::from_chars(first, last, value, std::chars_format::general);
  return fromCharsEnd(r, p, false, value);
}

// The four hexadecimal digits at p, all before end, as a number; -1 when there are fewer or one is
// not a hexadecimal digit.
long readHexQuad(const unsigned char* p, const unsigned char* end) {
  if (end - p < 4) return -1;
  long value = 0;
  for (int i = 0; i < 4; ++i) {
    const unsigned char c = p[i];
    const int digit = isDigit(c)               ? c - '0'
                      : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                      : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                               : -1;
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// After a backslash and u: four hexadecimal digits as UTF-8, a surrogate pair as one character.
// U+0000 is a NUL byte, as the writers escape one and as a raw one reads, so a text reads back the
// same. False, with the cursor unmoved, for anything else: bad digits or a lone surrogate.
bool decodeUnicodeEscape(Reader& r, std::string* out) {
  size_t length = 0;
  const long cp = readUnicodeEscape(r.cur, r.end, length);
  if (cp < 0 || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  r.cur += length;
  if (out) appendUtf8(*out, static_cast<unsigned long>(cp));
  return true;
}

}  // namespace

long readUnicodeEscape(const unsigned char* p, const unsigned char* end, size_t& length) {
  const long unit = readHexQuad(p, end);
  if (unit < 0) return -1;
  length = 4;
  const unsigned char* low = p + 4;
  if (unit < 0xD800 || unit > 0xDBFF || end - low < 6 || low[0] != '\\' || low[1] != 'u')
    return unit;
  const long second = readHexQuad(low + 2, end);
  if (second < 0xDC00 || second > 0xDFFF) return unit;
  length = 10;
  return 0x10000 + ((unit - 0xD800) << 10) + (second - 0xDC00);
}

void appendUtf8(std::string& out, unsigned long cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool parseString(Reader& r, std::string* out) {
  skipWhitespace(r);
  if (r.cur == r.end || *r.cur != '"') return false;
  ++r.cur;
  while (r.cur != r.end) {
    const unsigned char c = *r.cur++;
    if (c == '"') return true;
    if (c != '\\') {
      if (out) out->push_back(static_cast<char>(c));
      continue;
    }
    if (r.cur == r.end) return false;
    const unsigned char e = *r.cur++;
    char decoded;
    switch (e) {
      case 'b': decoded = '\b'; break;
      case 'f': decoded = '\f'; break;
      case 'n': decoded = '\n'; break;
      case 'r': decoded = '\r'; break;
      case 't': decoded = '\t'; break;
      case 'u':
        if (!decodeUnicodeEscape(r, out)) {
          // Not a code point we write back: one "?" for the escape and its four bytes.
          const ptrdiff_t remaining = r.end - r.cur;
          r.cur += remaining < 4 ? remaining : 4;
          if (out) out->push_back('?');
        }
        continue;
      default: decoded = static_cast<char>(e); break;
    }
    if (out) out->push_back(decoded);
  }
  return false;
}

bool parseNumber(Reader& r, double* out) {
  skipWhitespace(r);
  const unsigned char* p = r.cur;
  while (p != r.end && isCSpace(*p)) ++p;
  bool negative = false;
  if (p != r.end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  double value = 0.0;
  const unsigned char* next = parseNumberBody(p, r.end, value);
  if (next == nullptr) return false;
  if (out) *out = negative ? -value : value;
  r.cur = next;
  return true;
}

bool parseBoolLiteral(Reader& r, bool* out) {
  skipWhitespace(r);
  if (startsWith(r, "true")) {
    r.cur += 4;
    if (out) *out = true;
    return true;
  }
  if (startsWith(r, "false")) {
    r.cur += 5;
    if (out) *out = false;
    return true;
  }
  return false;
}

bool skipValue(Reader& r, int32_t depth) {
  skipWhitespace(r);
  if (depth > kMaxDepth || r.cur == r.end) return false;
  switch (*r.cur) {
    case '"': return parseString(r, nullptr);
    case '[': return walkArray(r, [depth](Reader& rr) { return skipValue(rr, depth + 1); });
    case '{':
      return walkObject(
          r, [depth](const std::string&, Reader& rr) { return skipValue(rr, depth + 1); });
    default: break;
  }
  for (const char* word : {"true", "false", "null"}) {
    if (startsWith(r, word)) {
      r.cur += std::char_traits<char>::length(word);
      return true;
    }
  }
  return parseNumber(r, nullptr);
}

int32_t truncateToInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

int32_t roundHalfUpClamped(double v, int32_t lo, int32_t hi) {
  if (std::isnan(v)) return 0;
  const double rounded = std::floor(v + 0.5);
  if (rounded <= lo) return lo;
  if (rounded >= hi) return hi;
  return static_cast<int32_t>(rounded);
}

}  // namespace tarnu
