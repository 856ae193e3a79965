// The built test bundle exports exactly the module entries, the factory and the
// symbols matching its extra export patterns.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

std::set<std::string> definedDynamicSymbols(const std::string& binary) {
  std::set<std::string> names;
  const std::string command = "nm -D --defined-only '" + binary + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return names;
  char line[1024];
  while (fgets(line, sizeof line, pipe)) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const size_t space = text.find_last_of(' ');
    names.insert(space == std::string::npos ? text : text.substr(space + 1));
  }
  pclose(pipe);
  return names;
}

// The bundle also holds a visible symbol on no list, which must stay hidden.
TEST(ExportedSymbols, OnlyEntriesFactoryAndListedPatternsAreVisible) {
  const std::set<std::string> expected = {"GetPluginFactory", "ModuleEntry", "ModuleExit",
                                          "bundleEntry",      "bundleExit",  "tarnuTestGainProbe"};
  EXPECT_EQ(definedDynamicSymbols(TARNU_TEST_GAIN_BINARY), expected);
}

}  // namespace
