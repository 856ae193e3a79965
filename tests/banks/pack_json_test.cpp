// The sound pack's JSON reader: structure, depth, literals, numbers, escapes and member lookup.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "banks/pack_json.h"

namespace tarnu {
namespace {

// Copies by length, so a zero byte inside the text reaches the parser like any other.
std::vector<uint8_t> bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// `out` is filled on failure too, with whatever the parser left, so callers look at the result
// first. A null `out` asks only whether the text parses.
bool parses(const std::string& text, JsonValue* out = nullptr) {
  JsonValue value;
  const bool ok = parseJsonDocument(bytes(text), value);
  if (out) *out = value;
  return ok;
}

// Wraps `inner` in `depth` arrays; depth must not be negative, since it is converted to size_t. An
// empty `inner` leaves the innermost array empty.
std::string nested(int depth, const std::string& inner) {
  return std::string(static_cast<size_t>(depth), '[') + inner +
         std::string(static_cast<size_t>(depth), ']');
}

TEST(PackJson, AcceptsAndRefusesDocuments) {
  struct Case {
    std::string text;
    bool ok;
  };
  // The depth rows mark the edge: a value may lie inside 32 arrays but not 33. nested(33, "")
  // passes because its innermost array is itself inside 32 and holds nothing. "\f1" passes
  // although a form feed is not JSON white space, as strtod skips it in front of a number. A byte
  // order mark is refused.
  const Case cases[] = {
      {"{}", true},
      {" \r\n\t[]\r\n ", true},
      {"", false},
      {" \t\r\n", false},
      {"[1,]", false},
      {"{\"a\":1,}", false},
      {"[1 2]", false},
      {"{a:1}", false},
      {"{\"a\" 1}", false},
      {"[true,false,null]", true},
      {"True", false},
      {"tru", false},
      {"nul", false},
      {"truex", false},
      {"[1]x", false},
      {"\xEF\xBB\xBF{}", false},
      {"\"abc", false},
      {"\"a\\q\"", false},
      {"\"\\u12\"", false},
      {"\"\\u12", false},
      {"\"\\", false},
      {"{\"a\":}", false},
      {"[", false},
      {nested(32, "1"), true},
      {nested(33, "1"), false},
      {nested(33, ""), true},
      {"-", false},
      {"e5", false},
      {"x", false},
      {"\f1", true},
  };
  for (const Case& c : cases) EXPECT_EQ(parses(c.text), c.ok) << c.text;
}

TEST(PackJson, NumbersFollowStrtod) {
  struct Case {
    const char* text;
    double value;
  };
  // Several of these are not JSON numbers by the standard but are read by strtod: a leading plus
  // or point, hexadecimal, and infinities. 0x1p3 is 1 times 2 to the 3rd, so 8. 1e400 overflows to
  // infinity and 1e-400 underflows to 0; neither is refused. Leading zeros do not make 007 octal.
  const Case cases[] = {{"-1.5e3", -1500.0}, {"+2", 2.0},    {".5", 0.5},
                        {"0x10", 16.0},      {"0x1p3", 8.0}, {"1e400", INFINITY},
                        {"-INF", -INFINITY}, {"007", 7.0},   {"1e-400", 0.0}};
  for (const Case& c : cases) {
    JsonValue v;
    ASSERT_TRUE(parses(c.text, &v)) << c.text;
    EXPECT_EQ(v.type, JsonValue::kNumber);
    EXPECT_EQ(v.number, c.value) << c.text;
  }
  // NaN differs from itself, so it cannot stand in the table above. Its first letter is also that
  // of null, and the parser must tell the two apart.
  JsonValue nan;
  ASSERT_TRUE(parses("[nan]", &nan));
  EXPECT_TRUE(std::isnan(nan.array.at(0).number));
}

TEST(PackJson, StringEscapesDecodeToUtf8) {
  struct Case {
    std::string text;
    std::string decoded;
  };
  // A surrogate pair becomes one character: 0xD83D and 0xDE00 give 0x1F600, four bytes in UTF-8. A
  // surrogate without its partner is kept as three bytes, and an escape after it is still decoded
  // by itself. Raw control characters and bytes that are not UTF-8 pass unchanged. The literal
  // before "A" is split because A would be read as part of the hex escape.
  const Case cases[] = {
      {R"("\u00e9")", "\xC3\xA9"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("\ud800x")", "\xED\xA0\x80x"},
      {R"("\ud800\u0041")",
       "\xED\xA0\x80"
       "A"},
      {R"("\udc00")", "\xED\xB0\x80"},
      {R"("\u0041\u07ff\uFFFF")", "A\xDF\xBF\xEF\xBF\xBF"},
      {R"("\"\/\\\b\f\n\r\t")", "\"/\\\b\f\n\r\t"},
      {"\"a\tb\nc\"", "a\tb\nc"},
      {"\"\xFF\x01\"", "\xFF\x01"},
      {R"("a\u0000b")", std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    JsonValue v;
    ASSERT_TRUE(parses(c.text, &v)) << c.text;
    EXPECT_EQ(v.type, JsonValue::kString);
    EXPECT_EQ(v.string, c.decoded) << c.text;
  }
}

TEST(PackJson, ObjectsKeepLastKeyInByteOrder) {
  JsonValue v;
  ASSERT_TRUE(parses(R"({"a":1,"b":{"c":[true]},"a":2,"\u00e9":0,"Z":null})", &v));
  ASSERT_EQ(v.type, JsonValue::kObject);
  // Five members were written, but "a" occurs twice and its later value replaces the first, so
  // four remain.
  ASSERT_EQ(v.object.size(), 4u);
  EXPECT_EQ(v.find("a")->number, 2.0);
  EXPECT_TRUE(v.find("b")->find("c")->array.at(0).boolean);
  // Z is 0x5A and sorts before the lower-case letters. The accented letter begins with 0xC3, which
  // as a signed char would be negative and come first.
  std::vector<std::string> keys;
  for (const auto& member : v.object) keys.push_back(member.first);
  EXPECT_EQ(keys, (std::vector<std::string>{"Z", "a", "b", "\xC3\xA9"}));  // bytes compare unsigned
}

TEST(PackJson, FindAndStrLookups) {
  JsonValue object, array, number;
  ASSERT_TRUE(parses(R"({"k":5,"s":"text","n":null})", &object));
  ASSERT_TRUE(parses(R"([{"k":"x"}])", &array));
  ASSERT_TRUE(parses("5", &number));
  // The array holds an object that has "k", yet find does not look inside: it answers for objects
  // and gives null for other types.
  EXPECT_EQ(array.find("k"), nullptr);
  EXPECT_EQ(number.find("k"), nullptr);
  EXPECT_EQ(object.find("missing"), nullptr);
  // str falls back to the default when the member is a number, null or absent, and when the value
  // is no object at all. A number is not turned into text.
  EXPECT_EQ(object.str("k", "d"), "d");
  EXPECT_EQ(object.str("n", "d"), "d");
  EXPECT_EQ(object.str("s", "d"), "text");
  EXPECT_EQ(number.str("k", "fallback"), "fallback");
}

TEST(PackJson, NeverReadsPastTheInput) {
  // Every cut of a valid document is read without running off its end (the sanitizer build checks
  // the reads); only the whole one parses.
  const std::string doc = R"({"a":[1.5e3,true,false,null,"\ud83d\ude00"],"b":{"c":-0x1p3}})";
  // The document is an object, so each shorter cut lacks at least the closing brace and must fail.
  // A bare number would not do, as its first digits are a valid document too.
  for (size_t n = 0; n < doc.size(); ++n) {
    std::vector<uint8_t> cut(doc.begin(), doc.begin() + static_cast<ptrdiff_t>(n));
    // Asks for a buffer no larger than the cut, so a read past the end leaves the allocation,
    // where a sanitizer can see it.
    cut.shrink_to_fit();
    JsonValue v;
    EXPECT_FALSE(parseJsonDocument(cut, v)) << n;
  }
  JsonValue whole;
  EXPECT_TRUE(parseJsonDocument(bytes(doc), whole));
}

}  // namespace
}  // namespace tarnu
