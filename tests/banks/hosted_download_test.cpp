// The pinned download into the bank cache: checks made before any network access, then whole
// downloads from a throwaway https server on 127.0.0.1.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "banks/hosted_bank_cache.h"
#include "banks/hosted_bank_download.h"
#include "banks/sound_pack_loader.h"
#include "hosted_test_support.h"
#include "platform/https_fetch.h"

namespace tarnu {
namespace {

using namespace tarnu::test;

// The tests compare these texts whole, so a change of wording in the downloader has to be made
// here too.
const std::string kPinMessage = "a hosted bank must pin a 64-hex sha256";
const std::string kHttpsMessage = "hosted banks must be served over https";
// Well formed, 64 characters all within a-f, so a call with it gets past the pin check and reaches
// the later ones.
const std::string kAnyPin(64, 'a');

// The message quotes only the first 16 of the 64 digits, followed by the three UTF-8 bytes of an
// ellipsis.
std::string hashMessage(const std::string& digest) {
  return "downloaded bytes hash to " + digest.substr(0, 16) +
         "\xE2\x80\xA6 which does not match the pinned sha256";
}

// Both strings start as "<unset>", so a test that finds "" knows the call itself cleared them, on
// success as well as on failure.
struct Fetch {
  bool ok = false;
  std::string path = "<unset>";
  std::string error = "<unset>";
};

Fetch fetch(const std::string& url, const std::string& pin) {
  Fetch f;
  f.ok = fetchHostedBank(url, pin, f.path, f.error);
  return f;
}

TEST(HostedBankCache, RootFollowsTheUserDataFolderAndIsCreated) {
  TempHome home;
  EXPECT_EQ(hostedBankCacheRoot(), home.cacheRoot());
  // This relies on the call one line up: asking for the root is what creates the folder.
  EXPECT_TRUE(fs::is_directory(home.cacheRoot()));
  // A relative XDG_DATA_HOME is no data folder; the home folder's is used instead.
  const char* was = std::getenv("HOME");
  // The value is copied because the setenv calls below may invalidate the pointer getenv returned;
  // afterwards that pointer is only tested for null.
  const std::string savedHome = was ? was : "";
  ::setenv("XDG_DATA_HOME", "relative/data", 1);
  ::setenv("HOME", home.path().c_str(), 1);
  EXPECT_EQ(hostedBankCacheRoot(), home.path() + "/.local/share/Tarnu/banks");
  if (was)
    ::setenv("HOME", savedHome.c_str(), 1);
  else
    ::unsetenv("HOME");
}

TEST(HostedBankCache, OnlyLowercaseDigestsNameCacheFolders) {
  EXPECT_TRUE(isCacheDigest(std::string(64, 'f')));
  EXPECT_FALSE(isCacheDigest(std::string(64, 'F')));
  EXPECT_FALSE(isCacheDigest(std::string(63, 'a')));
  // 62 + 2 characters make the right length, so only the check of each character can refuse this
  // one, which would otherwise add a path separator to a folder name.
  EXPECT_FALSE(isCacheDigest(std::string(62, 'a') + "/."));
}

TEST(HostedBankDownload, PinMustBe64HexDigitsBeforeAnythingIsTouched) {
  TempHome home;
  // In turn: one digit short, one too many, then two of exactly 64 characters with a non-hex
  // letter or dots at the end, and an empty pin.
  for (const std::string& pin :
       {std::string(63, 'a'), std::string(65, 'a'), std::string(63, 'a') + "g",
        std::string(62, 'a') + "..", std::string()}) {
    const Fetch f = fetch("https://127.0.0.1:1/x.zip", pin);
    EXPECT_FALSE(f.ok) << pin;
    EXPECT_EQ(f.error, kPinMessage) << pin;
    EXPECT_EQ(f.path, "");
  }
  EXPECT_FALSE(fs::exists(home.data()));  // not even the cache root was made
}

TEST(HostedBankDownload, CachedPackIsReturnedWhateverTheUrl) {
  TempHome home;
  // An empty folder is enough for a hit: the lookup goes by the name and does not look at the
  // contents.
  fs::create_directories(home.cacheRoot() + "/" + kAnyPin);
  // Each of these urls is refused when nothing is cached, so success here shows that the cache is
  // consulted before the url is parsed.
  for (const char* url : {"http://127.0.0.1:1/x.zip", "not a url", ""}) {
    const Fetch f = fetch(url, kAnyPin);
    EXPECT_TRUE(f.ok) << url;
    EXPECT_EQ(f.path, home.cacheRoot() + "/" + kAnyPin);
    EXPECT_EQ(f.error, "");
  }
  // Only a folder counts as a cached pack.
  const std::string other(64, 'b');
  std::ofstream(home.cacheRoot() + "/" + other) << "x";
  // The https error shows that the lookup passed over the plain file and went on to the url check.
  EXPECT_EQ(fetch("http://127.0.0.1:1/x.zip", other).error, kHttpsMessage);
}

TEST(HostedBankDownload, UrlMustParseAndUseHttps) {
  TempHome home;
  const struct {
    const char* url;
    std::string error;
  } cases[] = {
      {"http://127.0.0.1:1/x.zip", kHttpsMessage},
      {"ftp://127.0.0.1:1/x.zip", kHttpsMessage},
      {"file:///etc/hostname", kHttpsMessage},
      {"", "hosted bank url is not a valid URL"},
      {"no scheme at all", "hosted bank url is not a valid URL"},
  };
  for (const auto& c : cases) {
    const Fetch f = fetch(c.url, kAnyPin);
    EXPECT_FALSE(f.ok) << c.url;
    EXPECT_EQ(f.error, c.error) << c.url;
    EXPECT_EQ(f.path, "");
  }
  // treeOf also returns an empty list for a folder that does not exist, so this holds whether or
  // not the root was made.
  EXPECT_TRUE(treeOf(home.cacheRoot()).empty());
}

TEST(HostedBankDownload, PickerIsAbsentInThisBuild) {
  std::string path = "x", error;
  EXPECT_FALSE(pickBankFolder(path, error));
  EXPECT_EQ(path, "");
  EXPECT_EQ(error, "this build has no folder picker");
}

// The members are built before SetUp runs, so the server has already been started, or has failed
// to start, when the tools are looked for. Without python3 the forked child exits with 127 and the
// constructor stops waiting. A skip or a failed assertion in SetUp keeps the test body from
// running, but TearDown still runs.
class HostedDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::system("command -v python3 >/dev/null 2>&1 && command -v openssl >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "python3 and openssl are needed for the loopback https server";
    ASSERT_TRUE(server.running()) << "the loopback https server did not start";
    platform::setHttpsTrustedAuthoritiesForTesting(server.authority());
  }
  // The authority is set through a free function, not held by the fixture, so it is reset here for
  // the tests that follow in the same process.
  void TearDown() override { platform::setHttpsTrustedAuthoritiesForTesting(""); }

  std::string cacheFolder(const std::string& pin) const { return home.cacheRoot() + "/" + pin; }

  // Must stay declared before the server, whose work folder lies inside it: members go in reverse
  // order, so the server is stopped before its folder is removed.
  TempHome home;
  LoopbackHttpsServer server{home.path() + "/server"};
};

TEST_F(HostedDownload, FlatArchiveBecomesTheCacheFolderAndIsNotFetchedAgain) {
  // The pin is computed from the committed archive at run time, so regenerating the fixture needs
  // no edit here.
  const std::string pin = fixtureDigest("flat.zip");
  // The scheme is compared in lower case.
  const Fetch f = fetch(server.url("flat.zip", "HTTPS"), pin);
  ASSERT_TRUE(f.ok) << f.error;
  EXPECT_EQ(f.error, "");
  EXPECT_EQ(f.path, cacheFolder(pin));
  // treeOf sorts its paths, and '.' sorts before every hex digit, so a dot-named leftover beside
  // the pack would take the front place.
  EXPECT_EQ(treeOf(home.cacheRoot()).front(), pin);  // no staging folder, no archive left
  EXPECT_FALSE(fs::exists(f.path + "/bank.zip"));
  EXPECT_EQ(loadRuntimeBank(f.path, 0, "").outcome, RuntimeBankOutcome::ok);

  // The cache answers from now on, even for a url that would fail.
  const int served = server.requests();
  const Fetch again = fetch(server.url("missing.zip"), pin);
  EXPECT_TRUE(again.ok);
  EXPECT_EQ(again.path, f.path);
  // An unchanged count shows that the second call never reached the server, which would have
  // answered 404 for this name.
  EXPECT_EQ(server.requests(), served);
}

TEST_F(HostedDownload, PackFolderIsChosenByTheArchiveLayout) {
  // One folder with only dot-entries and plain files beside it: that folder is the pack.
  const std::string nested = fixtureDigest("nested.zip");
  ASSERT_TRUE(fetch(server.url("nested.zip"), nested).ok);
  EXPECT_TRUE(fs::exists(cacheFolder(nested) + "/bank.json"));
  EXPECT_FALSE(fs::exists(cacheFolder(nested) + "/README.txt"));
  EXPECT_EQ(loadRuntimeBank(cacheFolder(nested), 0, "").outcome, RuntimeBankOutcome::ok);

  // Two folders: moved as they are, so the pack has no bank.json at its top.
  const std::string two = fixtureDigest("two.zip");
  ASSERT_TRUE(fetch(server.url("two.zip"), two).ok);
  EXPECT_TRUE(fs::exists(cacheFolder(two) + "/one/bank.json"));
  EXPECT_TRUE(fs::exists(cacheFolder(two) + "/two/bank.json"));
  EXPECT_EQ(loadRuntimeBank(cacheFolder(two), 0, "").outcome, RuntimeBankOutcome::bankMissing);

  std::vector<std::string> top;
  for (const auto& e : fs::directory_iterator(home.cacheRoot()))
    top.push_back(e.path().filename().string());
  // Directory iteration has no set order, and which digest is smaller depends on the fixture
  // bytes, hence the sort here and the min and max below.
  std::sort(top.begin(), top.end());
  EXPECT_EQ(top, (std::vector<std::string>{std::min(nested, two), std::max(nested, two)}));
}

TEST_F(HostedDownload, FailuresLeaveNoCacheEntryAndWriteNothingOutside) {
  const std::string flat = fixtureDigest("flat.zip");
  std::string upper = flat;
  // The cast matters because toupper is undefined for negative values. The upper-case pin passes
  // the 64-hex check, so the mismatch shows only after the download, and the message quotes the
  // lower-case digest.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const struct {
    const char* name;
    std::string pin;
    std::string error;
  } cases[] = {
      {"missing.zip", kAnyPin, "HTTP 404"},
      {"flat.zip", fixtureDigest("two.zip"), hashMessage(flat)},
      {"flat.zip", upper, hashMessage(flat)},  // a digest is compared as text
      {"garbage.zip", fixtureDigest("garbage.zip"), "the downloaded archive is not a readable zip"},
      {"escape.zip", fixtureDigest("escape.zip"), "the downloaded archive is not a readable zip"},
      {"link-out.zip", fixtureDigest("link-out.zip"),
       "the downloaded archive is not a readable zip"},
  };
  // The rows share one home folder, so anything a failed download left behind would also show in
  // the rows after it.
  for (const auto& c : cases) {
    const Fetch f = fetch(server.url(c.name), c.pin);
    EXPECT_FALSE(f.ok) << c.name;
    EXPECT_EQ(f.error, c.error) << c.name;
    EXPECT_EQ(f.path, "") << c.name;
    // Nothing at all in the user's data folder but the empty cache root.
    EXPECT_EQ(treeOf(home.data()), (std::vector<std::string>{"Tarnu", "Tarnu/banks"})) << c.name;
  }
}

TEST_F(HostedDownload, UntrustedCertificateFailsTheTransfer) {
  platform::setHttpsTrustedAuthoritiesForTesting(kHostedFixtures +
                                                 "/make_zips.py");  // no authority in it
  const Fetch f = fetch(server.url("flat.zip"), fixtureDigest("flat.zip"));
  EXPECT_FALSE(f.ok);
  // Only the presence of an error is checked, not its wording.
  EXPECT_NE(f.error, "");
  EXPECT_TRUE(treeOf(home.cacheRoot()).empty());
}

}  // namespace
}  // namespace tarnu
