// Number and string-literal writing.
#include "core/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// Fixes the exact text that the JSON helpers append for doubles and for quoted strings, with two
// small wrappers that start from an empty string.
std::string number(double v) {
  std::string s;
  tarnu::jsonAppendNumber(s, v);
  return s;
}

std::string quoted(const char* s) {
  std::string out;
  tarnu::jsonAppendQuoted(out, s);
  return out;
}

// The shorter of the plain and the exponent form is chosen, and the plain one when both are
// equally long. 20000 and 2e+04 both take five characters, so 20000 stays; 100000 takes six and
// becomes 1e+05.
TEST(JsonAppendNumber, ShortestFormFixedOnTie) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {48000, "48000"},   {20000, "20000"},
      {100000, "1e+05"},  {0.001, "0.001"},
      {0.0001, "1e-04"},  {0.025, "0.025"},
      {0.5, "0.5"},       {-0.0, "-0"},
      {0.1, "0.1"},       {-24, "-24"},
      {1e300, "1e+300"},  {0.04402515723270441, "0.04402515723270441"},
      {5e-324, "5e-324"}, {123456789012, "123456789012"},
  };
  for (const auto& c : cases) EXPECT_EQ(number(c.value), c.text) << c.text;
}

TEST(JsonAppendNumber, NonFiniteIsNullAndTextIsAppended) {
  std::string s = "[";
  tarnu::jsonAppendNumber(s, std::numeric_limits<double>::quiet_NaN());
  s += ',';
  tarnu::jsonAppendNumber(s, -std::numeric_limits<double>::infinity());
  EXPECT_EQ(s, "[null,null");
}

// Bytes from 0x7F upwards pass through unchanged, even when they are not valid UTF-8, and the
// slash is not escaped.
TEST(JsonAppendQuoted, Escapes) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", "\"\""},
      {"a\nb\tc", "\"a\\nb\\tc\""},
      {"\x01", "\"\\u0001\""},
      {"\x1f\x7f", "\"\\u001f\x7f\""},
      {"\b\f\r", "\"\\b\\f\\r\""},
      {"say \"hi\" \\ /", "\"say \\\"hi\\\" \\\\ /\""},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {"\xff\x80", "\"\xff\x80\""},
  };
  for (const auto& c : cases) EXPECT_EQ(quoted(c.in), c.out) << c.out;
}

}  // namespace
