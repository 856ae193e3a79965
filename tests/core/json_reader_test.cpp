// Reading primitives: strings, strtod-compatible numbers, value skipping and its depth limit.
#include "core/json_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Drives the JSON reading primitives over ranges in memory and checks the result, the value handed
// out and where the cursor stops. The Reader made here points into the caller's string, so that
// string must outlive it and stay unchanged. Number reading is compared with strtod on the same
// text, while the skipping tests build nested documents and require that a complete document was
// consumed. The last test covers turning doubles into bounded integers.
tarnu::Reader over(const std::string& s) { return tarnu::makeReader(s.data(), s.size()); }

// A surrogate pair is joined before it is written as UTF-8: d83c and dfb5 give 0x10000 + (0x3C <<
// 10) + 0x3B5 = 0x1F3B5, the four bytes f0 9f 8e b5. A surrogate without its partner becomes a
// question mark, and the text after it is read as usual.
TEST(ParseString, EscapesAndBounds) {
  const struct {
    std::string text;
    bool ok;
    std::string value;
  } cases[] = {
      {R"( "plain")", true, "plain"},
      {R"("a\/b\"c\\d")", true, "a/b\"c\\d"},
      {R"("\b\f\n\r\t")", true, "\b\f\n\r\t"},
      {R"("caf\u00e9!")", true, "caf\xc3\xa9!"},
      {R"("\u0001\u001F\u007f")", true, "\x01\x1f\x7f"},
      {R"("\u20AC \ud83c\udfb5")", true,
       "\xe2\x82\xac \xf0\x9f\x8e\xb5"},                // a pair is one character
      {R"("\ud83c!\udfb5")", true, "?!?"},              // lone surrogates
      {R"("\ud83c\u0041")", true, "?A"},                // a high surrogate before no low one
      {R"("a\u0000b")", true, std::string("a\0b", 3)},  // as the writer escapes a NUL
      {R"("\u00zz")", true, "?"},    // bad digits: the four bytes go with the escape
      {R"("\u12")", false, ""},      // the escape swallows the closing quote, the range ends
      {"\"\\u\"\"12\"", true, "?"},  // quotes among the four bytes do not end the string
      {"\"\\q\"", true, "q"},
      {"\"raw\x01\xc3\xa9\"", true, "raw\x01\xc3\xa9"},
      {R"("unterminated)", false, ""},
      {"\"ends in backslash\\", false, ""},
      {"'single'", false, ""},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    tarnu::Reader r = over(c.text);
    std::string out;
    EXPECT_EQ(tarnu::parseString(r, &out), c.ok) << c.text;
    // The output is compared only on success, so these cases do not fix what a failed parse leaves
    // in it.
    if (c.ok) {
      EXPECT_EQ(out, c.value) << c.text;
    }
  }
}

TEST(ParseString, UnicodeEscapeNearEndStaysInRange) {
  const std::string text = "\"\\u00";  // the range ends inside the escape
  tarnu::Reader r = over(text);
  EXPECT_FALSE(tarnu::parseString(r, nullptr));
  EXPECT_EQ(r.cur, r.end);
}

// strtod on a NUL-terminated copy is the reference for the bounded reader.
TEST(ParseNumber, MatchesStrtodOnTheSameText) {
  const char* texts[] = {
      ".5",
      "+3",
      "1e3",
      "0x10",
      "-",
      "+",
      ".",
      "-.5e-3x",
      "5.",
      "1e",
      "1e+",
      "--1",
      "+-1",
      "-+1",
      "08",
      "0x",
      "0xg",
      "0x.8p1",
      "0X1P4",
      "0x1p-1100",
      "0x1p9999",
      "1e400",
      "-1e400",
      "1e-400",
      "2e-324",
      "3e-324",
      "1.5e308",
      "0e99999",
      "inf",
      "-INF",
      "Infinity",
      "infinit",
      "nan",
      "NaN(abc)",
      "nanx",
      " \v\f7",
      "\v-2",
      "1,5",
      "true",
      "null",
      "e5",
      "4.9e-324",
      "123456789012345678901234567890",
      "0.000000000000000000000000000000000000001e-290",
      "1000000000000000000000e290",
  };
  for (const char* text : texts) {
    char* endp = nullptr;
    // strtod stops at the first character it cannot use, and the distance to endp is the length
    // the reader must consume. For "1e+" that is 1, because an exponent without digits is not
    // taken; for "-" it is 0, which means failure.
    const double expected = std::strtod(text, &endp);
    const size_t used = static_cast<size_t>(endp - text);
    const std::string s = text;
    tarnu::Reader r = over(s);
    // This start value is in none of the texts, so a failed parse that still writes its output is
    // noticed.
    double got = -12345;
    const bool ok = tarnu::parseNumber(r, &got);
    EXPECT_EQ(ok, used > 0) << text;
    if (!ok) {
      EXPECT_EQ(got, -12345) << text;
      continue;
    }
    EXPECT_EQ(static_cast<size_t>(r.cur - reinterpret_cast<const unsigned char*>(s.data())), used)
        << text;
    // NaN compares unequal to itself and its bits may differ between two sources, so it needs a
    // check of its own.
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(got)) << text;
    } else {
      // Comparing the bytes demands exactly the same double, with no rounding tolerance, and would
      // also tell -0.0 from 0.0.
      EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0)
          << text << " " << got << " vs " << expected;
    }
  }
}

TEST(ParseNumber, StopsAtTheEndOfTheRange) {
  const char digits[] = "12345";
  tarnu::Reader r = tarnu::makeReader(digits, 3);  // the digits after the range must not be read
  double v = 0;
  ASSERT_TRUE(tarnu::parseNumber(r, &v));
  EXPECT_EQ(v, 123);
  EXPECT_EQ(r.cur, r.end);

  const char exponent[] = "2e5";
  r = tarnu::makeReader(exponent, 2);
  // The range holds just "2e", so the exponent has no digits and the result is 2. Reading one byte
  // too far would give 200000.
  ASSERT_TRUE(tarnu::parseNumber(r, &v));
  EXPECT_EQ(v, 2);
}

TEST(ParseNumber, FailureLeavesCursorOnFirstNonWhitespace) {
  const std::string text = "  -x";
  tarnu::Reader r = over(text);
  double v = 7;
  EXPECT_FALSE(tarnu::parseNumber(r, &v));
  EXPECT_EQ(v, 7);
  // The two spaces stay consumed, but the sign is given back because no number follows it.
  EXPECT_EQ(*r.cur, '-');
}

// The object stands at depth 0 and its member value at depth 1, so the inner text ends up at depth
// levels + 1. With 31 arrays a number stands at depth 32, the deepest one accepted.
std::string nested(int levels, const char* inner) {
  return "{\"m\":" + std::string(levels, '[') + inner + std::string(levels, ']') + "}";
}

bool skipsDocument(const std::string& text) {
  tarnu::Reader r = over(text);
  // Skipping alone stops after the first complete value; the second check makes trailing text a
  // failure.
  return tarnu::skipValue(r, 0) && tarnu::atDocumentEnd(r);
}

TEST(SkipValue, AcceptsAndRejects) {
  const struct {
    std::string text;
    bool ok;
  } cases[] = {
      {nested(31, "1"), true},
      {nested(32, "1"), false},  // the number would stand at depth 33
      {nested(32, ""), true},
      {nested(33, ""), false},  // even an empty container fails at depth 33
      {"[1,2,]", false},
      {"[ \t\n ]", true},
      {"{}", true},
      {"{ }", true},
      {"{\"a\":1,}", false},
      {"{\"a\" 1}", false},
      {"{1:2}", false},
      {"[true,false,null,\"s\",{\"k\":[]},-1e3]", true},
      {"[trueish]", false},
      {"[nul]", false},
      {"[1 2]", false},
      {"[", false},
      {"{\"a\":", false},
      {"\"open", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(skipsDocument(c.text), c.ok) << c.text;
}

TEST(WalkObject, HandsEveryMemberInOrderWithRepeats) {
  const std::string text = R"({ "a" : 1 , "b":"x", "a":2 })";
  tarnu::Reader r = over(text);
  std::string seen;
  ASSERT_TRUE(tarnu::walkObject(r, [&](const std::string& key, tarnu::Reader& rr) {
    seen += key;
    // The callback receives the reader at the member's value and has to move it past that value
    // before the walk can go on. The value lies one level below the object, hence depth 1.
    return tarnu::skipValue(rr, 1);
  }));
  EXPECT_EQ(seen, "aba");
  EXPECT_TRUE(tarnu::atDocumentEnd(r));
}

// Converting a double to an int that cannot hold it is undefined in C++, so the limits have to be
// applied before the cast.
TEST(IntegerConversions, NeverCastOutOfRange) {
  EXPECT_EQ(tarnu::truncateToInt32(2.9), 2);
  EXPECT_EQ(tarnu::truncateToInt32(-0.5), 0);
  EXPECT_EQ(tarnu::truncateToInt32(1e12), 2147483647);
  // The smallest int is written as a subtraction because 2147483648 does not fit an int, so
  // negating it would give a wider type.
  EXPECT_EQ(tarnu::truncateToInt32(-1e12), -2147483647 - 1);
  EXPECT_EQ(tarnu::truncateToInt32(-INFINITY), -2147483647 - 1);
  EXPECT_EQ(tarnu::truncateToInt32(NAN), 0);
  EXPECT_EQ(tarnu::roundHalfUpClamped(73.5, 0, 127), 74);
  EXPECT_EQ(tarnu::roundHalfUpClamped(200.4, 0, 127), 127);
  EXPECT_EQ(tarnu::roundHalfUpClamped(-3, 0, 127), 0);
  EXPECT_EQ(tarnu::roundHalfUpClamped(INFINITY, 1, 16), 16);
  // NaN gives 0 although the range starts at 1, so the result is within the bounds only for values
  // that are numbers.
  EXPECT_EQ(tarnu::roundHalfUpClamped(NAN, 1, 16), 0);
}

}  // namespace
