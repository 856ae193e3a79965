// The text of a golden fixture file. Fixtures are kept ending in a line feed, which is not part of
// the text they hold.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace tarnu::test {

// The file's text without its final line feed; false, with `text` untouched, when it cannot be
// opened.
inline bool readFixtureText(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return true;
}

}  // namespace tarnu::test
