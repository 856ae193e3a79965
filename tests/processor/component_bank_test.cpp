// The processor's runtime-bank road: requests answered with the reply text, and banks named by a
// restored state. The engine refuses every staged bank, so a good pack ends as "bank-too-large".
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "component_rig.h"
#include "scratch_folder.h"

using namespace component_test;
namespace fs = std::filesystem;

namespace {

const std::string kPacks = std::string(TARNU_FIXTURES) + "/banks";
const std::string kRefusal = "the engine refused the staged bank (arena capacity)";
const std::string kDigest(64, 'c');

size_t count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// How many entries a health report lists.
size_t entriesIn(const std::string& report) {
  const std::string key = "\"counters\":{\"diagnostics\":";
  const size_t at = report.find(key);
  return at == std::string::npos ? 0 : std::stoul(report.substr(at + key.size()));
}

// The newest entry of a health report's list (the list keeps every entry so far).
std::string newestEntry(const std::string& report) {
  const std::string list = report.substr(0, report.find(",\"firstError\":"));
  const size_t at = list.rfind("{\"format\":\"tarnu-plugin-runtime-diagnostic/v1\"");
  return at == std::string::npos ? "" : list.substr(at);
}

class ComponentBank : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rig.open()) << rig.error; }
  void TearDown() override { rig.close(); }

  // Sends a request and returns the one reply it brings.
  std::string request(const std::string& payload) {
    const size_t before = rig.peer.withId("tarnu.runtimeBankResult").size();
    EXPECT_EQ(rig.send("tarnu.loadRuntimeBank", &payload), kResultOk);
    auto replies = rig.peer.withId("tarnu.runtimeBankResult");
    EXPECT_EQ(replies.size(), before + 1) << payload;
    return replies.size() == before + 1 ? replies.back().json : "<no reply>";
  }
  std::vector<PeerMessage> reports() const { return rig.peer.withId("tarnu.runtimeDiagnostics"); }

  const tarnu::test::ScratchFolder folder{"tarnu-bank-home-"};
  const fs::path home = folder.path();
  // The bank cache lives under the user's data folder; keep it inside the test's own folder.
  const tarnu::test::DataHome dataHome{home};
  ProcessorRig rig;
};

TEST_F(ComponentBank, EmptyLocatorIsMissingAndRecordsNothing) {
  EXPECT_EQ(request("\n\n\n"), "bank-missing\n");
  EXPECT_EQ(request("hosted"), "bank-missing\n");
  EXPECT_TRUE(reports().empty());
  // No payload at all: no reply either.
  EXPECT_EQ(rig.send("tarnu.loadRuntimeBank", nullptr), kResultOk);
  EXPECT_EQ(rig.peer.withId("tarnu.runtimeBankResult").size(), 2u);

  // The first real load's report holds its own entry and none from the requests above.
  request("user-folder\n" + kPacks + "/valid\n\n");
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(entriesIn(reports()[0].json), 1u);
}

TEST_F(ComponentBank, EachLoadIsAnsweredRecordedAndReported) {
  const struct {
    std::string payload;
    std::string replyStart;  // status and the start of the message line
    std::string code;
    std::string detail;
  } cases[] = {
      {"user-folder\n" + kPacks + "/valid\n\n", "bank-too-large\n" + kRefusal, "bank.missing",
       "{\\\"reason\\\":\\\"bank-too-large\\\",\\\"source\\\":\\\"user-folder\\\"}"},
      // An empty source counts as "user-folder"; the instrument line reaches the loader.
      {"\n" + kPacks + "/valid\n\nkeys", "bank-too-large\n" + kRefusal, "bank.missing",
       "\\\"source\\\":\\\"user-folder\\\"}"},
      // A hosted request names its cache folder; the path is taken as it is.
      {"hosted\n" + kPacks + "/no-such-pack\n" + kDigest + "\n", "bank-missing\n", "bank.missing",
       "{\\\"reason\\\":\\\"bank-missing\\\",\\\"source\\\":\\\"hosted\\\"}"},
      {"user-folder\n" + kPacks + "/hash-mismatch\n\n", "bank-hash-mismatch\n",
       "bank.hash-mismatch", "\\\"reason\\\":\\\"bank-hash-mismatch\\\""},
      {"user-folder\n" + kPacks + "/valid\n\npiano", "bank-instrument-unknown\n", "bank.missing",
       "\\\"reason\\\":\\\"bank-instrument-unknown\\\""},
  };
  for (const auto& c : cases) {
    const size_t before = reports().size();
    const std::string reply = request(c.payload);
    EXPECT_EQ(reply.rfind(c.replyStart, 0), 0u) << reply;
    EXPECT_EQ(count(reply, "\n"), 1u) << "no bank lines follow a failure: " << reply;
    ASSERT_EQ(reports().size(), before + 1) << c.payload;
    EXPECT_EQ(entriesIn(reports().back().json), before + 1);
    const std::string report = newestEntry(reports().back().json);
    EXPECT_NE(report.find("\"code\":\"" + c.code + "\",\"severity\":\"error\",\"phase\":\"load\""),
              std::string::npos)
        << report;
    EXPECT_NE(report.find(c.detail), std::string::npos) << report;
  }
  // The refusal is written with the format the engine keeps for every refused load.
  EXPECT_NE(reports()[0].json.find(
                "\"message\":\"runtime bank load refused (bank-too-large): " + kRefusal + "\""),
            std::string::npos)
      << reports()[0].json;
  EXPECT_NE(reports()[0].json.find("\"lifecycle\":\"configured\""), std::string::npos)
      << "a bank failure is not a failed setup";
}

// A state document whose bank reference has the given members after its id.
std::string stateWithBank(const std::string& bankMembers) {
  return "{\"params\":{\"mix.wet\":0.25},\"bank\":{\"version\":1,\"id\":\"tarnu.keys\"," +
         bankMembers + "}}";
}

TEST_F(ComponentBank, RestoredBankIsLoadedRefusedAndRecalled) {
  ASSERT_EQ(rig.restore(stateWithBank("\"source\":\"user-folder\",\"locator\":\"" + kPacks +
                                      "/valid\",\"instrument\":\"keys\"")),
            kResultOk);
  ASSERT_EQ(reports().size(), 1u);
  const std::string report = reports()[0].json;
  EXPECT_NE(report.find("runtime bank load refused (bank-too-large): " + kRefusal),
            std::string::npos)
      << report;
  // The recall entry waits in the list and comes with the next report.
  const std::string state = rig.state();
  EXPECT_EQ(state.find("\"bank\""), std::string::npos) << state;
  EXPECT_NE(state.find("\"mix.wet\":0.25"), std::string::npos);
  request("\n\n\n");
  request("user-folder\n" + kPacks + "/valid\n\n");
  // Load, recall, load: the recall entry sits between the two loads.
  const std::string next = reports().back().json;
  ASSERT_EQ(entriesIn(next), 3u) << next;
  const size_t recall =
      next.find("\"code\":\"bank.missing\",\"severity\":\"error\",\"phase\":\"state\"");
  ASSERT_NE(recall, std::string::npos) << next;
  EXPECT_NE(
      next.find(
          "state recall named a bank this build does not contain; parameters kept, output silent, "
          "no bank substituted",
          recall),
      std::string::npos);
  EXPECT_NE(next.find("{\\\"bank\\\":\\\"tarnu.keys\\\",\\\"banks\\\":0}", recall),
            std::string::npos)
      << next;
}

TEST_F(ComponentBank, RestoredBankPathByItsSource) {
  // A pack in the bank cache under its digest; the locator names nothing.
  const fs::path cached = home / "Tarnu" / "banks" / kDigest;
  fs::create_directories(cached.parent_path());
  fs::copy(kPacks + "/valid", cached, fs::copy_options::recursive);
  const struct {
    std::string members;
    size_t reportsAfter;
    std::string reason;
  } cases[] = {
      {"\"source\":\"hosted\",\"locator\":\"/no/such/pack\",\"sha256\":\"" + kDigest + "\"", 1,
       "bank-too-large"},
      // Without a digest, or with one that is not 64 lowercase digits, the locator stands.
      {"\"source\":\"hosted\",\"locator\":\"/no/such/pack\"", 1, "bank-missing"},
      {"\"source\":\"hosted\",\"locator\":\"/no/such/pack\",\"sha256\":\"" + std::string(64, 'C') +
           "\"",
       1, "bank-missing"},
      {"\"source\":\"hosted\",\"locator\":\"" + kPacks + "/valid\",\"sha256\":\"../../" +
           kDigest.substr(6) + "\"",
       1, "bank-too-large"},
      // Compiled-in banks and empty locators load nothing.
      {"\"source\":\"embedded\",\"locator\":\"" + kPacks + "/valid\"", 0, ""},
      {"\"source\":\"user-folder\",\"locator\":\"\"", 0, ""},
      {"\"source\":\"user-folder\"", 0, ""},
  };
  for (const auto& c : cases) {
    ProcessorRig fresh;
    ASSERT_TRUE(fresh.open());
    ASSERT_EQ(fresh.restore(stateWithBank(c.members)), kResultOk) << c.members;
    auto sent = fresh.peer.withId("tarnu.runtimeDiagnostics");
    ASSERT_EQ(sent.size(), c.reportsAfter) << c.members;
    if (c.reportsAfter) {
      EXPECT_NE(newestEntry(sent[0].json).find("\\\"reason\\\":\\\"" + c.reason + "\\\""),
                std::string::npos)
          << c.members << "\n"
          << sent[0].json;
    }
    EXPECT_TRUE(fresh.peer.withId("tarnu.runtimeBankResult").empty()) << "a restore sends no reply";
  }
}

}  // namespace
