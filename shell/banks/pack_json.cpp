// Tree reader for sound-pack documents. Numbers follow strtod's rules through the documents' number
// reader; strings and structure are read here, never past the end of the input.
#include "banks/pack_json.h"

#include <utility>

#include "core/json_reader.h"

namespace tarnu {

namespace {

constexpr int kMaxDepth = 32;

class JsonReader {
 public:
  explicit JsonReader(Reader r) : r_(r) {}

  bool value(JsonValue& out, int depth) {
    if (depth > kMaxDepth) return false;
    skipWhitespace(r_);
    if (r_.cur == r_.end) return false;
    switch (*r_.cur) {
      case '"': out.type = JsonValue::kString; return string(out.string);
      case '[': return array(out, depth);
      case '{': return object(out, depth);
      default: break;
    }
    if (literal("true")) {
      out.type = JsonValue::kBoolean;
      out.boolean = true;
      return true;
    }
    if (literal("false")) {
      out.type = JsonValue::kBoolean;
      out.boolean = false;
      return true;
    }
    if (literal("null")) {
      out.type = JsonValue::kNull;
      return true;
    }
    double number = 0.0;
    if (!parseNumber(r_, &number)) return false;
    out.type = JsonValue::kNumber;
    out.number = number;
    return true;
  }

  bool string(std::string& out) {
    if (r_.cur == r_.end || *r_.cur != '"') return false;
    ++r_.cur;
    out.clear();
    while (r_.cur != r_.end) {
      const unsigned char c = *r_.cur++;
      if (c == '"') return true;
      if (c != '\\') {
        out.push_back(static_cast<char>(c));
        continue;
      }
      if (r_.cur == r_.end) return false;
      const unsigned char e = *r_.cur++;
      switch (e) {
        case '"':
        case '/':
        case '\\': out.push_back(static_cast<char>(e)); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          // A lone surrogate is kept as its own three bytes.
          size_t length = 0;
          const long cp = readUnicodeEscape(r_.cur, r_.end, length);
          if (cp < 0) return false;
          r_.cur += length;
          appendUtf8(out, static_cast<unsigned long>(cp));
          break;
        }
        default: return false;
      }
    }
    return false;
  }

  bool literal(const char* word) {
    const unsigned char* p = r_.cur;
    for (const char* w = word; *w != 0; ++w, ++p) {
      if (p == r_.end || *p != static_cast<unsigned char>(*w)) return false;
    }
    r_.cur = p;
    return true;
  }

  bool atEnd() { return atDocumentEnd(r_); }

 private:
  bool array(JsonValue& out, int depth) {
    out.type = JsonValue::kArray;
    ++r_.cur;
    skipWhitespace(r_);
    if (r_.cur != r_.end && *r_.cur == ']') {
      ++r_.cur;
      return true;
    }
    for (;;) {
      JsonValue element;
      if (!value(element, depth + 1)) return false;
      out.array.push_back(std::move(element));
      skipWhitespace(r_);
      if (r_.cur == r_.end) return false;
      const unsigned char c = *r_.cur++;
      if (c == ']') return true;
      if (c != ',') return false;
    }
  }

  bool object(JsonValue& out, int depth) {
    out.type = JsonValue::kObject;
    ++r_.cur;
    skipWhitespace(r_);
    if (r_.cur != r_.end && *r_.cur == '}') {
      ++r_.cur;
      return true;
    }
    for (;;) {
      skipWhitespace(r_);
      std::string key;
      if (!string(key)) return false;
      skipWhitespace(r_);
      if (r_.cur == r_.end || *r_.cur != ':') return false;
      ++r_.cur;
      JsonValue member;
      if (!value(member, depth + 1)) return false;
      out.object[std::move(key)] = std::move(member);  // the last occurrence of a key wins
      skipWhitespace(r_);
      if (r_.cur == r_.end) return false;
      const unsigned char c = *r_.cur++;
      if (c == '}') return true;
      if (c != ',') return false;
    }
  }

  Reader r_;
};

}  // namespace

const JsonValue* JsonValue::find(const char* key) const {
  if (type != kObject) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &it->second;
}

std::string JsonValue::str(const char* key, const char* fallback) const {
  const JsonValue* v = find(key);
  return v != nullptr && v->type == kString ? v->string : std::string(fallback);
}

bool parseJsonDocument(const std::vector<uint8_t>& bytes, JsonValue& out) {
  // The reading primitives are bounded by the range, so no private NUL-terminated copy is needed.
  JsonReader reader(makeReader(bytes.data(), bytes.size()));
  if (!reader.value(out, 0)) return false;
  return reader.atEnd();
}

}  // namespace tarnu
