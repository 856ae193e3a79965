// Base64 writing and strict, bounded decoding.
#include "core/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the Base64 writer against fixed texts, then the strict decoder against the writer's
// output, malformed text and size limits. The local helper hands over a pointer and a length, so
// zero bytes inside a std::string are encoded like the others. The decoder takes a text, an output
// vector and the largest number of bytes it may produce, and the last test checks what that vector
// holds after failures and successes.
std::string encode(const std::string& bytes) {
  std::string s;
  tarnu::base64Append(s, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return s;
}

TEST(Base64, EncodesRfcVectors) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"", ""},
               {"f", "Zg=="},
               {"fo", "Zm8="},
               {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="},
               {"fooba", "Zm9vYmE="},
               {"foobar", "Zm9vYmFy"}};
  for (const auto& c : cases) EXPECT_EQ(encode(c.in), c.out);
  // The explicit length keeps the final zero byte, which a plain C string would lose. The 24 bits
  // of FF FE 00 split into 63, 63, 56 and 0, which are the digits "//4A".
  EXPECT_EQ(encode(std::string("\xff\xfe\x00", 3)), "//4A");
}

TEST(Base64, DigitTable) {
  EXPECT_EQ(tarnu::base64Digit('A'), 0);
  EXPECT_EQ(tarnu::base64Digit('z'), 51);
  EXPECT_EQ(tarnu::base64Digit('9'), 61);
  EXPECT_EQ(tarnu::base64Digit('+'), 62);
  EXPECT_EQ(tarnu::base64Digit('/'), 63);
  // The cast value is negative where char is signed, so a lookup must not use it directly as an
  // index.
  for (char c : {'=', '-', '_', ' ', '\0', static_cast<char>(0xC3)})
    EXPECT_EQ(tarnu::base64Digit(c), -1);
}

TEST(Base64, RoundTripsEveryByte) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  // The lengths leave remainders of 1, 2 and 0 when divided by 3, which covers both paddings and
  // none.
  for (size_t n : {size_t{1}, size_t{2}, size_t{3}, size_t{255}, size_t{256}}) {
    const std::string text = encode(all.substr(0, n));
    std::vector<uint8_t> out;
    // The limit equals the decoded size, so it has to be inclusive.
    ASSERT_TRUE(tarnu::base64Decode(text, out, n));
    EXPECT_EQ(std::string(out.begin(), out.end()), all.substr(0, n));
  }
}

TEST(Base64, DecodeAcceptsAndRejects) {
  const struct {
    const char* text;
    bool ok;
    const char* bytes;
  } cases[] = {
      {"", true, ""},
      {"QQ==", true, "A"},
      {"QUI=", true, "AB"},
      {"QUJD", true, "ABC"},
      {"QUJDRA==", true, "ABCD"},
      {"QUJDRA", false, nullptr},    // length 6
      {"QQ==QUJD", false, nullptr},  // "=" in a group that is not the last
      {"QUJ=QUJD", false, nullptr},
      {"=QUJ", false, nullptr},  // "=" in the first place
      {"Q===", false, nullptr},  // "=" in the second place
      {"QU*D", false, nullptr},  // outside the alphabet
      {"QUJD\n", false, nullptr},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> out;
    EXPECT_EQ(tarnu::base64Decode(c.text, out, 100), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(std::string(out.begin(), out.end()), c.bytes) << c.text;
    }
  }
}

TEST(Base64, FailuresBeforeDecodingLeaveOutputUntouched) {
  const std::vector<uint8_t> kept = {1, 2, 3};
  std::vector<uint8_t> out = kept;
  EXPECT_FALSE(tarnu::base64Decode("QUJDRA==", out, 3));  // 4 bytes, one over the limit
  EXPECT_EQ(out, kept);
  EXPECT_FALSE(tarnu::base64Decode("QUJ", out, 100));
  EXPECT_EQ(out, kept);
  EXPECT_TRUE(tarnu::base64Decode("QUJDRA==", out, 4));
  EXPECT_EQ(out.size(), 4u);
  // Success replaces the four bytes of the previous call, even when the new result is empty.
  EXPECT_TRUE(tarnu::base64Decode("", out, 0));
  EXPECT_TRUE(out.empty());
}

}  // namespace
