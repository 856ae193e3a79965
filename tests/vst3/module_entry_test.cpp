// Module entry nesting and locating the bundle around a binary.
#include "vst3/module_entry.h"

#include <gtest/gtest.h>

namespace {

TEST(ModuleEntry, CountsNestedEntriesAndRefusesAnUnmatchedExit) {
  int handle = 0;
  EXPECT_FALSE(ModuleExit());
  ASSERT_TRUE(ModuleEntry(&handle));
  ASSERT_TRUE(bundleEntry(nullptr));
  EXPECT_EQ(tarnu::vst3::moduleHandle(), &handle);
  EXPECT_TRUE(bundleExit());
  EXPECT_EQ(tarnu::vst3::moduleHandle(), &handle);
  EXPECT_TRUE(ModuleExit());
  EXPECT_EQ(tarnu::vst3::moduleHandle(), nullptr);
  EXPECT_FALSE(bundleExit());
}

TEST(ModuleEntry, FindsTheBundleAroundItsBinary) {
  const struct {
    const char* binary;
    const char* bundle;
  } cases[] = {
      {"/home/u/.vst3/Brisquelle.vst3/Contents/x86_64-linux/Brisquelle.so",
       "/home/u/.vst3/Brisquelle.vst3"},
      {"/b/X.vst3/Contents/aarch64-linux/X.so", "/b/X.vst3"},
      {"/usr/lib/libthing.so", ""},
      {"/b/X.bundle/Contents/x86_64-linux/X.so", ""},
      {"/b/X.vst3/Other/x86_64-linux/X.so", ""},
      {"X.so", ""},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tarnu::vst3::bundlePathForBinary(c.binary), c.bundle) << c.binary;
  // A test executable lives in no bundle.
  EXPECT_FALSE(tarnu::vst3::moduleBinaryPath().empty());
  EXPECT_EQ(tarnu::vst3::bundleResourcesPath(), "");
}

}  // namespace
