// Golden-text fixtures of the documents room: read one file, minus a trailing line feed.
#pragma once

#include <string>

#include "../support/fixture_text.h"

namespace tarnu_test {

inline std::string readDocumentFixture(const std::string& name) {
  std::string text;
  tarnu::test::readFixtureText(std::string(TARNU_DOCUMENT_FIXTURES) + "/" + name, text);
  return text;
}

}  // namespace tarnu_test
