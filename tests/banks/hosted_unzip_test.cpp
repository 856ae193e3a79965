// Zip unpacking for hosted packs: whole packs and inside links unpack; any entry that could land
// outside the target folder refuses the archive before it is written.
#include <gtest/gtest.h>

#include <string>

#include "hosted_test_support.h"
#include "platform/unzip.h"

namespace tarnu {
namespace {

using namespace tarnu::test;

const platform::UnzipLimits kRoomy{uint64_t{1} << 30, 1000};

TEST(HostedUnzip, UnpacksFilesFoldersAndInsideLinks) {
  TempHome home;
  const std::string target = home.path() + "/target";
  fs::create_directories(target);
  std::string error = "<unset>";
  ASSERT_EQ(platform::unzipArchive(kHostedFixtures + "/link-inside.zip", target, kRoomy, error),
            platform::UnzipResult::unpacked)
      << error;
  EXPECT_EQ(error, "");
  EXPECT_TRUE(fs::is_regular_file(target + "/bank.json"));
  EXPECT_TRUE(fs::is_symlink(target + "/drums"));
  EXPECT_EQ(fs::file_size(target + "/drums"), fs::file_size(target + "/samples/kick.wav"));
}

TEST(HostedUnzip, RefusesEntriesThatCouldLeaveTheTarget) {
  for (const char* name :
       {"escape.zip", "absolute.zip", "link-out.zip", "link-chain.zip", "garbage.zip"}) {
    TempHome home;
    const std::string target = home.path() + "/a/b/target";
    fs::create_directories(target);
    std::string error;
    EXPECT_EQ(platform::unzipArchive(kHostedFixtures + "/" + name, target, kRoomy, error),
              platform::UnzipResult::unreadable)
        << name;
    EXPECT_NE(error, "") << name;
    // Whatever went into the target, nothing went beside or above it.
    std::vector<std::string> outside;
    for (const std::string& p : treeOf(home.path()))
      if (p.rfind("a/b/target", 0) != 0 && p != "a" && p != "a/b") outside.push_back(p);
    EXPECT_TRUE(outside.empty()) << name << ": " << outside.front();
  }
  EXPECT_FALSE(fs::exists("/tmp/absolute.txt"));
}

}  // namespace
}  // namespace tarnu
