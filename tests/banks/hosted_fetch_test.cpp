// The https fetch layer against a throwaway server on 127.0.0.1: redirects stay on https, and the
// request and resource time-outs end a stalled transfer.
#include <gtest/gtest.h>

#include <string>

#include "hosted_test_support.h"
#include "platform/https_fetch.h"

namespace tarnu {
namespace {

using namespace tarnu::test;

class HostedFetch : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::system("command -v python3 >/dev/null 2>&1 && command -v openssl >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "python3 and openssl are needed for the loopback https server";
    ASSERT_TRUE(server.running()) << "the loopback https server did not start";
    platform::setHttpsTrustedAuthoritiesForTesting(server.authority());
  }
  void TearDown() override { platform::setHttpsTrustedAuthoritiesForTesting(""); }

  TempHome home;
  LoopbackHttpsServer server{home.path() + "/server"};
};

TEST_F(HostedFetch, RedirectsAreFollowedOnlyOverHttps) {
  const platform::HttpsFetchResult moved = platform::httpsFetch(server.url("to-flat"), {});
  ASSERT_TRUE(moved.transferred) << moved.error;
  EXPECT_EQ(moved.status, 200);
  EXPECT_EQ(sha256Hex(moved.body.data(), moved.body.size()),
            fixtureDigest("flat.zip"));  // the final body only

  const platform::HttpsFetchResult plain = platform::httpsFetch(server.url("to-http"), {});
  EXPECT_FALSE(plain.transferred);
  EXPECT_NE(plain.error, "");
  EXPECT_TRUE(plain.body.empty());
}

TEST_F(HostedFetch, TimeOutsEndAStalledTransfer) {
  // The server holds back its last byte for 8 s; each limit alone ends the wait with an error.
  for (const platform::HttpsFetchLimits limits :
       {platform::HttpsFetchLimits{1, 300}, platform::HttpsFetchLimits{30, 2}}) {
    const platform::HttpsFetchResult r = platform::httpsFetch(server.url("stall"), limits);
    EXPECT_FALSE(r.transferred) << limits.requestSeconds << "/" << limits.resourceSeconds;
    EXPECT_NE(r.error, "");
  }
}

TEST(HostedFetchScheme, UrlSchemeIsReadInLowerCase) {
  std::string scheme;
  EXPECT_TRUE(platform::urlScheme("HTTPS://example.org/a.zip", scheme));
  EXPECT_EQ(scheme, "https");
  EXPECT_TRUE(platform::urlScheme("gopher://example.org/", scheme));
  EXPECT_EQ(scheme, "gopher");
  EXPECT_FALSE(platform::urlScheme("example.org/a.zip", scheme));
  EXPECT_EQ(scheme, "");
}

}  // namespace
}  // namespace tarnu
