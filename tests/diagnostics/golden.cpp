// Fixture loading for golden-text tests.
#include "golden.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace tarnu::test {

namespace {

std::string fixturePath(const std::string& name) {
  return std::string(TARNU_DIAGNOSTICS_FIXTURES) + "/" + name;
}

}  // namespace

std::string golden(const std::string& name) {
  std::ifstream in(fixturePath(name), std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "missing fixture " << name;
    return std::string();
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

void expectGolden(const std::string& name, const std::string& text) {
  if (std::getenv("TARNU_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(fixturePath(name), std::ios::binary) << text << '\n';
    return;
  }
  EXPECT_EQ(golden(name), text) << "fixture " << name;
}

}  // namespace tarnu::test
