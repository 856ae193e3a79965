// Documents do not change under a host's comma-decimal locale: numbers write and read the same.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "core/json_reader.h"
#include "core/json_text.h"
#include "documents/state_document.h"
#include "fixture.h"

namespace {

// The numeric locale belongs to the whole process, so it is switched for each test and put back
// afterwards. TearDown runs after a skip too.
class CommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied into a string, because later setlocale calls may overwrite the text behind the
    // pointer.
    saved_ = previous ? previous : "C";
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
      // A locale can be accepted by name, so the decimal point is checked as well; without a comma
      // the tests would prove nothing.
      if (std::setlocale(LC_NUMERIC, name) && std::localeconv()->decimal_point[0] == ',') return;
    }
    GTEST_SKIP() << "no comma-decimal locale available";
  }
  void TearDown() override { std::setlocale(LC_NUMERIC, saved_.c_str()); }

 private:
  std::string saved_;
};

TEST_F(CommaLocale, NumbersWriteAndReadWithAPoint) {
  std::string s;
  tarnu::jsonAppendNumber(s, 0.025);
  s += ' ';
  tarnu::jsonAppendNumber(s, 1.5e-7);
  EXPECT_EQ(s, "0.025 1.5e-07");

  const std::string text = "0.5 1,5";
  tarnu::Reader r = tarnu::makeReader(text.data(), text.size());
  double a = 0, b = 0;
  ASSERT_TRUE(tarnu::parseNumber(r, &a));
  // Continues where the first number ended, past the space.
  ASSERT_TRUE(tarnu::parseNumber(r, &b));
  EXPECT_EQ(a, 0.5);
  EXPECT_EQ(b, 1.0);  // the comma ends the number, as in the "C" locale
}

TEST_F(CommaLocale, StateDocumentIsUnchanged) {
  const double defaults[25] = {120, 5, 11,  0.5, 1, 1,    220, 6000, 0.4, 0.2, 1, 0.15, 1,
                               0.5, 0, 0.9, 0,   0, 0.35, 0,   0.3,  0,   -24, 4, 6};
  const std::string text =
      tarnu::writeStateJson(defaults, 16, nullptr, 0, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(text, tarnu_test::readDocumentFixture("state_default.json"));
  tarnu::StateChunk chunk;
  ASSERT_TRUE(tarnu::parseStateJson(text.data(), text.size(), chunk));
  // A reader that followed the locale would stop at the point in 0.15 and give 0.
  EXPECT_EQ(chunk.params[11], 0.15);
}

}  // namespace
