// Fixture loading for golden-text tests.
#include "golden.h"

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "../support/fixture_text.h"

namespace tarnu::test {

namespace {

// Loads and compares expected texts stored in a folder fixed at compile time, or rewrites them on
// request.
std::string fixturePath(const std::string& name) {
  return std::string(TARNU_DIAGNOSTICS_FIXTURES) + "/" + name;
}

}  // namespace

std::string golden(const std::string& name) {
  std::string text;
  if (!readFixtureText(fixturePath(name), text)) ADD_FAILURE() << "missing fixture " << name;
  return text;
}

void expectGolden(const std::string& name, const std::string& text) {
  // The variable only has to exist; even an empty value rewrites the fixture and skips the
  // comparison.
  if (std::getenv("TARNU_UPDATE_GOLDEN") != nullptr) {
    // The added line break is the one golden() drops when reading.
    std::ofstream(fixturePath(name), std::ios::binary) << text << '\n';
    return;
  }
  EXPECT_EQ(golden(name), text) << "fixture " << name;
}

}  // namespace tarnu::test
