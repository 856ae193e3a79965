// The built page's manifest: the build facts the hello reports, and a digest the build computed
// over the files it names, the generated ones included.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "diagnostics/ui_bundle_facts.h"
#include "platform/sha256.h"

namespace {

const std::string kUi = TARNU_UI_FOLDER;

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string sha256Hex(const std::string& bytes) {
  std::uint8_t digest[tarnu::platform::kSha256DigestBytes];
  tarnu::platform::sha256(bytes.data(), bytes.size(), digest);
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t b : digest) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

TEST(UiPage, BuiltManifestGivesBuildFactsAndTheDigestOfItsFiles) {
  const std::string manifest = readText(kUi + "/manifest.json");
  const tarnu::UiBundleFacts facts = tarnu::uiBundleFactsFromManifest(manifest);
  EXPECT_STRNE(facts.buildTime, "");
  EXPECT_STRNE(facts.sourceRevision, "");

  char names[512];
  tarnu::uiManifestString(manifest, "sha256Files", names, sizeof names);
  std::istringstream list(names);
  std::string bytes;
  bool generated = false;
  for (std::string name; list >> name;) {
    const std::string text = readText(kUi + "/" + name);
    EXPECT_FALSE(text.empty()) << name;
    bytes += text;
    generated = generated || name == "page_facts.js";
  }
  EXPECT_TRUE(generated);
  EXPECT_EQ(facts.sha256, sha256Hex(bytes));
}

}  // namespace
