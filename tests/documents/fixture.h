// Golden-text fixtures of the documents room: read one file, minus a trailing line feed.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace tarnu_test {

inline std::string readDocumentFixture(const std::string& name) {
  std::ifstream in(std::string(TARNU_DOCUMENT_FIXTURES) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

}  // namespace tarnu_test
