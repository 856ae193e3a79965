// The bank control against a recording host: which bank messages it takes, what it asks of the
// host and the processor, and the "tarnu.bankState" and "tarnu.folderPicked" texts it sends.
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "banks/bank_control.h"
#include "banks/hosted_bank_cache.h"
#include "documents/bridge_message.h"
#include "hosted_test_support.h"

namespace {

using tarnu::BankControl;
using tarnu::BankControlHost;
using tarnu::BridgeMessage;
using tarnu::SamplerPadOverrides;

struct Request {
  std::string source, path, sha256, instrument;
  bool operator==(const Request& o) const {
    return source == o.source && path == o.path && sha256 == o.sha256 && instrument == o.instrument;
  }
};

// Records every call in order as one line each; answers as it is told.
class RecordingHost : public BankControlHost {
 public:
  std::vector<std::string> sent;   // texts for the page
  std::vector<std::string> calls;  // every call, in order
  std::vector<Request> requests;
  std::vector<std::pair<uint32_t, double>> edits;
  bool acceptPads = true;
  bool folderOk = false;
  std::string folderPath;
  std::string folderError = "this build has no folder picker";

  void sendBankJson(const std::string& json) override {
    sent.push_back(json);
    calls.push_back("send");
  }
  void editParam(uint32_t id, double plain) override {
    edits.emplace_back(id, plain);
    calls.push_back("edit " + std::to_string(id));
  }
  double readParam(uint32_t) const override { return 0; }
  void requestRuntimeBank(const std::string& source, const std::string& path,
                          const std::string& sha256, const std::string& instrument) override {
    requests.push_back({source, path, sha256, instrument});
    calls.push_back("request");
  }
  bool applyPadOverrides(const SamplerPadOverrides&) override {
    calls.push_back("pads");
    return acceptPads;
  }
  bool pickFolder(std::string& path, std::string& error) override {
    path = folderPath;
    error = folderError;
    return folderOk;
  }
  void notePresetSelected(const std::string& id, const std::string& name) override {
    calls.push_back("note " + id + " " + name);
  }
};

const char kFactoryItems[] =
    "\"items\":[{\"id\":\"vocal-bounce\",\"name\":\"Vocal Bounce\"},{\"id\":\"dotted-pong\",\"name\":\"Dotted Pong\"},"
    "{\"id\":\"three-over-four\",\"name\":\"Three Over Four\"},{\"id\":\"near-and-far\",\"name\":\"Near And Far\"},"
    "{\"id\":\"swirl-wash\",\"name\":\"Swirl Wash\"},{\"id\":\"ducked-slap\",\"name\":\"Ducked Slap\"},"
    "{\"id\":\"full-chain\",\"name\":\"Full Chain\"}]";

// The bank state text for no runtime bank and the factory presets, with `pads` and `error` spliced
// in.
std::string factoryState(const std::string& reason, const std::string& pads = "{}",
                         const std::string& error = "") {
  return "{\"type\":\"tarnu.bankState\",\"reason\":\"" + reason +
         "\",\"stateVersion\":1,\"pads\":" + pads +
         ",\"banks\":[],\"presets\":{\"bankScoped\":false," + kFactoryItems + "}" + error + "}";
}

std::string errorMember(const std::string& code, const std::string& requestedId) {
  return ",\"error\":{\"code\":\"" + code + "\",\"requestedId\":\"" + requestedId + "\"}";
}

class BankControlTest : public ::testing::Test {
 protected:
  RecordingHost host;
  BankControl control{&host};

  // Parses `json` as the page would send it and offers it to the bank control.
  bool offer(const std::string& json) {
    BridgeMessage message;
    EXPECT_TRUE(tarnu::parseBridgeMessage(json.data(), json.size(), message)) << json;
    return control.handleMessage(message);
  }
  std::string last() const { return host.sent.empty() ? std::string() : host.sent.back(); }
};

TEST_F(BankControlTest, FreshQueryListsTheFactoryPresetsAndNoRuntimeBank) {
  EXPECT_TRUE(offer(R"({"type":"tarnu.getBankState"})"));
  ASSERT_EQ(host.sent.size(), 1u);
  EXPECT_EQ(host.sent[0], factoryState("query"));
}

TEST_F(BankControlTest, MessagesWithoutWhatTheyNeedAreNotTaken) {
  const char* const untaken[] = {
      R"({"type":"tarnu.setPadOverrides"})",
      R"({"type":"tarnu.loadBankPreset"})",
      R"({"type":"tarnu.loadBankPreset","id":""})",
      R"({"type":"tarnu.loadBank"})",
      R"({"type":"tarnu.loadBank","source":"embedded"})",
      R"({"type":"tarnu.loadBank","source":"","bankPath":"/packs/a"})",
      R"({"type":"tarnu.getbankstate"})",
      R"({"type":"tarnu.setParam","path":"mix.wet","value":0.5})",
  };
  for (const char* json : untaken) EXPECT_FALSE(offer(json)) << json;
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(BankControlTest, CompiledBankRequestsAreMissing) {
  for (const char* json : {R"({"type":"tarnu.loadBank","source":"embedded","id":"x"})",
                           R"({"type":"tarnu.loadBank","id":"x"})"}) {
    host.sent.clear();
    EXPECT_TRUE(offer(json)) << json;
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0], factoryState("loadBank", "{}", errorMember("bank-missing", "x")));
  }
  EXPECT_TRUE(host.requests.empty());
}

TEST_F(BankControlTest, FolderRequestIsStoredAndSentWithoutABankStateUntilTheReply) {
  EXPECT_TRUE(offer(
      R"({"type":"tarnu.loadBank","source":"user-folder","bankPath":"/packs/keys","sha256":"ab","instrument":"piano"})"));
  ASSERT_EQ(host.requests.size(), 1u);
  EXPECT_EQ(host.requests[0], (Request{"user-folder", "/packs/keys", "ab", "piano"}));
  EXPECT_TRUE(host.sent.empty());
  EXPECT_EQ(control.requestSource(), "user-folder");
  EXPECT_EQ(control.requestLocator(), "/packs/keys");
  EXPECT_EQ(control.requestSha256(), "ab");
  EXPECT_EQ(control.requestInstrument(), "piano");
  EXPECT_FALSE(control.isRuntimeActive());
}

TEST_F(BankControlTest, EmptyFolderIsMissingAndKeepsThePreviousRequest) {
  offer(
      R"({"type":"tarnu.loadBank","source":"user-folder","bankPath":"/packs/keys","sha256":"ab","instrument":"piano"})");
  EXPECT_TRUE(offer(
      R"({"type":"tarnu.loadBank","source":"user-folder","bankPath":"","instrument":"organ"})"));
  EXPECT_EQ(host.requests.size(), 1u);
  EXPECT_EQ(last(), factoryState("loadBank", "{}", errorMember("bank-missing", "user-folder")));
  EXPECT_EQ(control.requestLocator(), "/packs/keys");
  EXPECT_EQ(control.requestInstrument(), "piano");
}

// A line break or NUL would shift the request's lines or cut its path: the processor would load
// something else than was asked for.
TEST_F(BankControlTest, RequestFieldsThatWouldBreakTheRequestLinesAreRefused) {
  const std::string messages[] = {
      R"({"type":"tarnu.loadBank","source":"user-folder","bankPath":"/packs/a\n/etc"})",
      std::string(R"({"type":"tarnu.loadBank","source":"user-folder","bankPath":"/packs/a)") +
          '\0' + "b\"}",
      R"({"type":"tarnu.loadBank","source":"user-folder","bankPath":"/packs/a\u0000b"})",
      R"({"type":"tarnu.loadBank","source":"user-folder","bankPath":"/packs/a","sha256":"ab\ncd"})",
      R"({"type":"tarnu.loadBank","source":"user-folder","bankPath":"/packs/a","instrument":"piano\nx"})",
  };
  for (const std::string& json : messages) {
    host.sent.clear();
    EXPECT_TRUE(offer(json)) << json;
    EXPECT_EQ(last(), factoryState("loadBank", "{}", errorMember("bank-missing", "user-folder")))
        << json;
  }
  EXPECT_TRUE(host.requests.empty());
  EXPECT_TRUE(control.requestSource().empty());
}

TEST_F(BankControlTest, FailedReplyNamesTheInstrumentOrElseTheLocatorAndForgetsTheRequest) {
  struct Case {
    const char* instrument;
    const char* reply;
    const char* code;
    const char* requestedId;
  } cases[] = {
      {"piano", "bank-too-large\nthe engine refused the staged bank (arena capacity)",
       "bank-too-large", "piano"},
      {"", "bank-too-large\nthe engine refused the staged bank (arena capacity)", "bank-too-large",
       "/packs/keys"},
      {"", "missing\n/packs/keys", "missing", "/packs/keys"},
      {"", "OK\n", "OK", "/packs/keys"},
      {"", "ok \n", "ok ", "/packs/keys"},
      {"", "", "", "/packs/keys"},
  };
  for (const Case& c : cases) {
    offer(
        std::string(
            R"({"type":"tarnu.loadBank","source":"user-folder","bankPath":"/packs/keys","sha256":"ab","instrument":")") +
        c.instrument + "\"}");
    control.adoptRuntimeBankReply(c.reply);
    EXPECT_EQ(last(), factoryState("loadBank", "{}", errorMember(c.code, c.requestedId)))
        << c.reply;
    EXPECT_TRUE(control.requestSource().empty());
    EXPECT_TRUE(control.requestLocator().empty());
    EXPECT_TRUE(control.requestSha256().empty());
    EXPECT_EQ(control.requestInstrument(), c.instrument);
    EXPECT_FALSE(control.isRuntimeActive());
  }
}

TEST_F(BankControlTest, HostedDownloadThatFailsReportsTheUrl) {
  tarnu::test::TempHome home;
  EXPECT_TRUE(offer(
      R"({"type":"tarnu.loadBank","source":"hosted","url":"https://example.invalid/a.zip","sha256":"12"})"));
  EXPECT_EQ(last(),
            factoryState("loadBank", "{}",
                         errorMember("bank-fetch-failed", "https://example.invalid/a.zip")));
  EXPECT_TRUE(host.requests.empty());
  EXPECT_TRUE(control.requestSource().empty());
}

TEST_F(BankControlTest, HostedPackInTheCacheIsRequestedFromItsCacheFolderAndRemembersTheUrl) {
  tarnu::test::TempHome home;
  const std::string pin(64, 'a');
  const std::string folder = tarnu::hostedBankCacheRoot() + "/" + pin;
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(offer(
      R"({"type":"tarnu.loadBank","source":"hosted","bankPath":"/ignored","url":"https://x.test/p.zip","sha256":")" +
      pin + R"(","instrument":"kit"})"));
  ASSERT_EQ(host.requests.size(), 1u);
  EXPECT_EQ(host.requests[0], (Request{"hosted", folder, pin, "kit"}));
  EXPECT_EQ(control.requestLocator(), "https://x.test/p.zip");
}

const char kOkReply[] =
    "ok\n\nkeys\tKeys\tinstruments\npads\tPads\tkits\nodd\n"
    "\x01soft\tSoft\tkeys\tmix.wet=0.1\x1Ftone.low=220\x1Fnot.a.param=3\n"
    "\x01other\tOther\tpads\tmix.dry=0.5";

const char kOkRuntimeState[] =
    "{\"type\":\"tarnu.bankState\",\"reason\":\"loadBank\",\"stateVersion\":1,\"pads\":{},\"banks\":[],"
    "\"runtime\":{\"source\":\"user-folder\",\"locator\":\"/packs/keys\","
    "\"instrument\":{\"id\":\"keys\",\"name\":\"Keys\",\"list\":\"instruments\"},"
    "\"positionings\":[{\"id\":\"pads\",\"name\":\"Pads\",\"list\":\"kits\"},{\"id\":\"odd\",\"name\":\"\",\"list\":\"\"}]},"
    "\"presets\":{\"bankScoped\":true,\"items\":["
    "{\"id\":\"soft\",\"name\":\"Soft\",\"instrument\":\"keys\",\"params\":{\"mix.wet\":0.10000000000000001,"
    "\"tone.low\":220,\"not.a.param\":3}},"
    "{\"id\":\"other\",\"name\":\"Other\",\"instrument\":\"pads\",\"params\":{\"mix.dry\":0.5}}]}}";

class AdoptedBank : public BankControlTest {
 protected:
  void SetUp() override {
    offer(
        R"({"type":"tarnu.loadBank","source":"user-folder","bankPath":"/packs/keys","sha256":"ab"})");
    control.adoptRuntimeBankReply(kOkReply);
    host.calls.clear();
    host.requests.clear();
  }
};

TEST_F(AdoptedBank, OkReplyIsReportedWithRuntimeBlockAndBankPresets) {
  ASSERT_FALSE(host.sent.empty());
  EXPECT_EQ(host.sent.back(), kOkRuntimeState);
  EXPECT_TRUE(control.isRuntimeActive());
  EXPECT_EQ(control.requestLocator(), "/packs/keys");
}

TEST_F(AdoptedBank, BankPresetValuesIgnoreACommaDecimalLocale) {
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  bool comma = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8"})
    if (std::setlocale(LC_NUMERIC, name) && std::localeconv()->decimal_point[0] == ',')
      comma = true;
  if (!comma) GTEST_SKIP() << "no comma-decimal locale available";
  control.sendBankState("loadBank");
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(last(), kOkRuntimeState);
}

TEST_F(AdoptedBank, PresetOfTheCurrentInstrumentEditsKnownParametersThenReports) {
  EXPECT_TRUE(offer(R"({"type":"tarnu.loadBankPreset","id":"soft"})"));
  // mix.wet and tone.low are rows 13 and 6; the unknown key is skipped.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"edit 13", "edit 6", "note soft Soft", "send"}));
  EXPECT_EQ(host.edits, (std::vector<std::pair<uint32_t, double>>{{13, 0.1}, {6, 220}}));
  EXPECT_EQ(host.sent.back(), std::string(kOkRuntimeState));
  EXPECT_TRUE(host.requests.empty());
}

TEST_F(AdoptedBank, PresetOfAnotherInstrumentRequestsTheSameBankForItAndWaitsForTheReply) {
  EXPECT_TRUE(offer(R"({"type":"tarnu.loadBankPreset","id":"other"})"));
  EXPECT_EQ(host.calls, (std::vector<std::string>{"request", "edit 12", "note other Other"}));
  EXPECT_EQ(host.requests[0], (Request{"user-folder", "/packs/keys", "ab", "pads"}));
  EXPECT_EQ(control.requestInstrument(), "pads");
}

TEST_F(AdoptedBank, UnknownPresetIsMissing) {
  const size_t before = host.sent.size();
  EXPECT_TRUE(offer(R"({"type":"tarnu.loadBankPreset","id":"nope"})"));
  ASSERT_EQ(host.sent.size(), before + 1);
  EXPECT_NE(host.sent.back().find(errorMember("bank-missing", "nope")), std::string::npos);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"send"}));
}

TEST_F(AdoptedBank, FailedReplyDropsTheRuntimeBankAndItsPresets) {
  control.adoptRuntimeBankReply("bank-malformed\nbad");
  EXPECT_EQ(last(), factoryState("loadBank", "{}", errorMember("bank-malformed", "/packs/keys")));
  EXPECT_TRUE(control.heldPresets().empty());
}

TEST_F(BankControlTest, OkReplyEdgeForms) {
  // "ok" alone: an active bank with nothing in it.
  offer(R"({"type":"tarnu.loadBank","source":"module-relative","bankPath":"packs/a"})");
  control.adoptRuntimeBankReply("ok");
  EXPECT_EQ(
      last(),
      "{\"type\":\"tarnu.bankState\",\"reason\":\"loadBank\",\"stateVersion\":1,\"pads\":{},\"banks\":[],"
      "\"runtime\":{\"source\":\"module-relative\",\"locator\":\"packs/a\",\"positionings\":[]},"
      "\"presets\":{\"bankScoped\":false," +
          std::string(kFactoryItems) + "}}");

  // Presets without any stored request: no runtime block, yet the bank's presets.
  RecordingHost other;
  BankControl fresh(&other);
  fresh.adoptRuntimeBankReply("ok\n\n\n\x01p\tP\t\ta=1");
  ASSERT_EQ(other.sent.size(), 1u);
  EXPECT_EQ(
      other.sent[0],
      "{\"type\":\"tarnu.bankState\",\"reason\":\"loadBank\",\"stateVersion\":1,\"pads\":{},\"banks\":[],"
      "\"presets\":{\"bankScoped\":true,\"items\":[{\"id\":\"p\",\"name\":\"P\",\"instrument\":\"\","
      "\"params\":{\"a\":1}}]}}");
}

TEST_F(BankControlTest, AcceptedPadOverridesAreKeptAndReported) {
  const char pads[] = R"({"kick":{"gain":0.5}})";
  EXPECT_TRUE(offer(std::string(R"({"type":"tarnu.setPadOverrides","pads":)") + pads + "}"));
  EXPECT_EQ(host.calls, (std::vector<std::string>{"pads", "send"}));
  EXPECT_EQ(last(), factoryState("setPadOverrides", pads));
  ASSERT_EQ(control.currentPadOverrides().entries.size(), 1u);
  offer(R"({"type":"tarnu.getBankState"})");
  EXPECT_EQ(last(), factoryState("query", pads));
}

TEST_F(BankControlTest, RefusedPadOverridesChangeNothing) {
  offer(R"({"type":"tarnu.setPadOverrides","pads":{"kick":{"gain":0.5}}})");
  host.acceptPads = false;
  host.sent.clear();
  EXPECT_TRUE(offer(R"({"type":"tarnu.setPadOverrides","pads":{"snare":{"pan":-1}}})"));
  EXPECT_TRUE(host.sent.empty());
  ASSERT_EQ(control.currentPadOverrides().entries.size(), 1u);
  EXPECT_EQ(control.currentPadOverrides().entries[0].padId, "kick");
}

TEST_F(BankControlTest, FolderPickAnswers) {
  struct Case {
    bool ok;
    const char* path;
    const char* error;
    const char* expected;
  } cases[] = {
      {false, "", "this build has no folder picker",
       R"({"type":"tarnu.folderPicked","ok":false,"error":"this build has no folder picker"})"},
      {false, "", "", R"({"type":"tarnu.folderPicked","ok":false,"cancelled":true})"},
      {true, "/home/a \"b\"", "ignored",
       R"({"type":"tarnu.folderPicked","ok":true,"path":"/home/a \"b\""})"},
  };
  for (const Case& c : cases) {
    host.folderOk = c.ok;
    host.folderPath = c.path;
    host.folderError = c.error;
    EXPECT_TRUE(offer(R"({"type":"tarnu.pickFolder"})"));
    EXPECT_EQ(last(), c.expected);
  }
  EXPECT_TRUE(control.requestLocator().empty());
}

}  // namespace
