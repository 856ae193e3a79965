// Identity, editor-bundle facts, preset and bank objects, feed names and the hello blocks.
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/diagnostic_feed.h"
#include "diagnostics/hello_blocks.h"
#include "diagnostics/preset_facts.h"
#include "diagnostics/ui_bundle_facts.h"
#include "golden.h"

namespace tarnu {
namespace {

// Fills small fact records for the editor bundle, the presets and the host, lets the JSON writers
// append them to a string and compares the text with fixtures or literals. Later tests cover where
// the bundle facts come from: a scanner copies single members of a manifest text into fixed
// buffers, a second step collects them into one record, and a third finds the manifest from the
// path of the loaded image and reads it from disk. Banks and feed names are checked on the way.
UiBundleFacts someUiFacts() {
  UiBundleFacts ui;
  std::strcpy(ui.buildTime, "2026-12-18T09:30:00Z");
  // strcpy checks no bounds, so the field must hold 64 digits and the terminating zero.
  std::strcpy(ui.sha256, std::string(64, 'f').c_str());
  return ui;
}

PresetStateFacts controllerPresetState() {
  PresetStateFacts p;
  p.factoryCount = 7;
  std::strcpy(p.currentId, "factory.dotted-pong");
  std::strcpy(p.currentName, "Dotted Pong");
  p.dirty = 1;
  p.lastStateBytes = 1834;
  return p;
}

TEST(Identity, Goldens) {
  std::string bare;
  writeDiagnosticIdentityJson(bare, DiagnosticTarget::Vst3, UiBundleFacts{});
  test::expectGolden("identity.json", bare);
  std::string withUi;
  writeDiagnosticIdentityJson(withUi, DiagnosticTarget::Vst3, someUiFacts());
  test::expectGolden("identity_with_ui.json", withUi);
}

TEST(Identity, TargetNames) {
  const std::pair<int, const char*> cases[] = {{0, "\"vst3\""},    {1, "\"clap\""},
                                               {2, "\"au\""},      {3, "\"standalone\""},
                                               {4, "\"offline\""}, {9, "\"offline\""}};
  // The value 9 is no named target and has to fall back to "offline", the same text that 4 gives.
  for (const auto& c : cases) {
    std::string out;
    writeDiagnosticIdentityJson(out, static_cast<DiagnosticTarget>(c.first), UiBundleFacts{});
    // The searched text runs on to the next member name, so it fixes the complete value and the
    // order of the two members.
    EXPECT_NE(out.find(std::string("\"target\":") + c.second + ",\"sdkVersion\""),
              std::string::npos)
        << c.first;
  }
}

TEST(HelloBlocks, Goldens) {
  // The caller opens the object and closes it; the call in between only adds members after the
  // type.
  std::string noHost = "{\"type\":\"tarnu.hello\"";
  appendDiagnosticHelloBlocks(noHost, DiagnosticTarget::Vst3, HostFacts{}, PresetStateFacts{},
                              UiBundleFacts{});
  noHost += '}';
  test::expectGolden("hello_blocks_no_host.json", noHost);
  // A run that rewrites the fixtures compares nothing, so this check still catches a host block
  // written for an empty record.
  EXPECT_EQ(noHost.find("\"host\""), std::string::npos);

  HostFacts host;
  std::strcpy(host.hostName, "Probe");
  host.validatorHost = 5;
  host.sampleRate = 48000;
  host.maxBlockFrames = 128;
  host.internalSampleRate = 48000;
  host.addBus("Stereo In", true, 2, true, nullptr);
  host.addBus("Stereo Out", false, 2, true, nullptr);
  std::string full = "{\"type\":\"tarnu.hello\"";
  appendDiagnosticHelloBlocks(full, DiagnosticTarget::Vst3, host, controllerPresetState(),
                              someUiFacts());
  full += '}';
  test::expectGolden("hello_blocks.json", full);
}

TEST(PresetState, OptionalMembers) {
  PresetStateFacts p;
  p.factoryCount = 7;
  // The empty names and the unset state size are left out, while the count and both flags are
  // written even at their defaults.
  std::string bare;
  writeDiagnosticPresetStateJson(bare, p);
  EXPECT_EQ(bare, "{\"factoryCount\":7,\"dirty\":false,\"userPresetsSupported\":false}");

  // A bank is written only when present and named.
  p.bank.present = 1;
  std::string unnamed;
  writeDiagnosticPresetStateJson(unnamed, p);
  EXPECT_EQ(unnamed, bare);
  std::strcpy(p.bank.id, "kit.one");
  p.bank.index = 0;
  p.bank.padCount = 16;
  std::strcpy(p.bank.kind, "kit");
  std::string withBank;
  writeDiagnosticPresetStateJson(withBank, p);
  EXPECT_EQ(withBank,
            "{\"factoryCount\":7,\"dirty\":false,\"userPresetsSupported\":false,"
            "\"bank\":{\"id\":\"kit.one\",\"kind\":\"kit\",\"index\":0,\"padCount\":16}}");
}

TEST(CompiledBanks, NoneInThisBuild) {
  EXPECT_EQ(compiledBankCount(), 0u);
  BankFacts facts;
  // The record starts with leftovers. A failed lookup has to reset it as well as return false, or
  // the stale id, index and zone count could show up in the JSON below.
  facts.present = 1;
  facts.index = 3;
  std::strcpy(facts.id, "stale");
  facts.zoneCount = 12;
  EXPECT_FALSE(describeCompiledBank(0, facts));
  std::string out;
  writeDiagnosticBankJson(out, facts);
  EXPECT_EQ(out, "{\"id\":\"\"}");
  EXPECT_EQ(facts.present, 0);
  std::string banks = "keep";
  // Without banks this call appends nothing and reports it, unlike the single-bank writer above,
  // which still writes an object with an empty id.
  EXPECT_FALSE(writeDiagnosticBanksJson(banks));
  EXPECT_EQ(banks, "keep");
}

TEST(DiagnosticFeed, ExactNamesOnly) {
  // A known name gives a single bit, from 1 for "host" up to 1024 (1 << 10) for "clock", so
  // several feeds fit one mask. Zero means that the name is unknown.
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"host", 1},     {"transport", 2},  {"midiIn", 4},     {"midiOut", 8},  {"meters", 16},
      {"scope", 32},   {"lifecycle", 64}, {"counters", 128}, {"params", 256}, {"presets", 512},
      {"clock", 1024}, {"Host", 0},       {"", 0},           {"host ", 0},    {"clocks", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(diagnosticFeedBit(c.first), c.second) << c.first;
  // The length of 6 keeps the zero byte and the x. A comparison that stopped at the zero would
  // take this for "host".
  EXPECT_EQ(diagnosticFeedBit(std::string("host\0x", 6)), 0u);
}

// --- manifest scanner ------------------------------------------------------------------------

struct ScanCase {
  const char* name;
  std::string text;
  const char* key;
  // The buffer size told to the scanner. The longest value kept is two bytes shorter, 62 for 64
  // and 78 for 80, and a longer one gives an empty text instead of a cut one.
  std::size_t capacity;
  std::string expected;
};

TEST(UiManifest, ScannerCases) {
  // Only a key directly inside a top-level object counts, so nested objects and arrays are passed
  // over. A matching string without a colon is skipped and the search goes on, but a matching key
  // whose value is no string ends it. A closing brace at the very start shifts the nesting, so the
  // object after it no longer counts as top level.
  const ScanCase cases[] = {
      {"top-level member", R"({"buildTime":"2026-01-01"})", "buildTime", 64, "2026-01-01"},
      {"spaces around colon", "{ \"buildTime\" \t:\r\n \"x\" }", "buildTime", 64, "x"},
      {"nested only", R"({"meta":{"buildTime":"x"}})", "buildTime", 64, ""},
      {"nested then top", R"({"meta":{"buildTime":"x"},"buildTime":"y"})", "buildTime", 64, "y"},
      {"inside an array", R"({"list":["buildTime",{"buildTime":"x"}]})", "buildTime", 64, ""},
      {"key as a value", R"({"note":"buildTime","buildTime":"z"})", "buildTime", 64, "z"},
      {"escaped quote cuts", R"({"buildTime":"a\"b"})", "buildTime", 64, "a"},
      {"escaped quote in key text", R"({"x":"\"buildTime\":\"no","buildTime":"ok"})", "buildTime",
       64, "ok"},
      {"number value ends search", R"({"buildTime":5,"buildTime":"later"})", "buildTime", 64, ""},
      {"no colon", R"({"buildTime" "x","buildTime":"y"})", "buildTime", 64, "y"},
      {"unterminated value", R"({"buildTime":"abc)", "buildTime", 64, ""},
      {"ends after colon", R"({"buildTime":)", "buildTime", 64, ""},
      {"starts with brace", R"(}{"buildTime":"x"})", "buildTime", 64, ""},
      {"second top-level object", R"({}{"buildTime":"x"})", "buildTime", 64, "x"},
      {"62 bytes kept", "{\"sourceRevision\":\"" + std::string(62, 'r') + "\"}", "sourceRevision",
       64, std::string(62, 'r')},
      {"63 bytes dropped", "{\"sourceRevision\":\"" + std::string(63, 'r') + "\"}",
       "sourceRevision", 64, ""},
      {"sha256 of 64 digits", "{\"sha256\":\"" + std::string(64, 'a') + "\"}", "sha256", 80,
       std::string(64, 'a')},
      {"78 bytes kept", "{\"sha256\":\"" + std::string(78, 'a') + "\"}", "sha256", 80,
       std::string(78, 'a')},
      {"79 bytes dropped", "{\"sha256\":\"" + std::string(79, 'a') + "\"}", "sha256", 80, ""},
      {"empty value", R"({"buildTime":""})", "buildTime", 64, ""},
      {"capacity 1", R"({"buildTime":"x"})", "buildTime", 1, ""},
      {"empty text", "", "buildTime", 64, ""},
  };
  for (const ScanCase& c : cases) {
    char buffer[96];
    // The filler contains no zero, so the comparison below depends on the scanner ending its text
    // in all cases, including failure and a capacity of 1.
    std::memset(buffer, '#', sizeof buffer);
    uiManifestString(c.text, c.key, buffer, c.capacity);
    EXPECT_EQ(std::string(buffer), c.expected) << c.name;
  }
}

TEST(UiManifest, NeverReadsPastTheText) {
  // The text is a prefix of a longer buffer: the bytes after it must not complete the value.
  const std::string backing = R"({"buildTime":"abc"})";
  char buffer[64];
  // Dropping three bytes leaves a text that ends in "ab without its closing quote. The rest of the
  // value still follows in memory, so a scanner that ignored the length would find abc.
  uiManifestString(std::string_view(backing.data(), backing.size() - 3), "buildTime", buffer,
                   sizeof buffer);
  EXPECT_STREQ(buffer, "");
}

TEST(UiManifest, FactsFromManifest) {
  const UiBundleFacts facts = uiBundleFactsFromManifest(
      R"({"name":"ui","buildTime":"t1","sourceRevision":"abc123","sha256":"00ff"})");
  EXPECT_STREQ(facts.buildTime, "t1");
  EXPECT_STREQ(facts.sourceRevision, "abc123");
  EXPECT_STREQ(facts.sha256, "00ff");

  const UiBundleFacts onlyTime = uiBundleFactsFromManifest(R"({"buildTime":"t1"})");
  std::string out;
  writeDiagnosticIdentityJson(out, DiagnosticTarget::Vst3, onlyTime);
  // Members missing from the manifest are left out of the ui object instead of being written as
  // empty strings.
  EXPECT_NE(out.find(",\"ui\":{\"buildTime\":\"t1\"},\"ratePolicy\""), std::string::npos) << out;
}

TEST(UiManifest, PathFromTheLoadedImage) {
  // The file name and the folder holding it are removed, which leaves the Contents folder, and the
  // fixed manifest path is added to that.
  EXPECT_EQ(uiManifestPathForImage("/p/Brisquelle.vst3/Contents/x86_64-linux/Brisquelle.so"),
            "/p/Brisquelle.vst3/Contents/Resources/ui/manifest.json");
  // Removing "/b" and then "/a" leaves an empty base, which is still accepted. With a single slash
  // or none there is no second part to remove, and the result is empty.
  EXPECT_EQ(uiManifestPathForImage("/a/b"), "/Resources/ui/manifest.json");
  EXPECT_EQ(uiManifestPathForImage("/b"), "");
  EXPECT_EQ(uiManifestPathForImage("b"), "");
  EXPECT_EQ(uiManifestPathForImage(""), "");
}

// Lays out the folders of a bundle in a temporary place and leaves the manifest to the tests. The
// image file is never created, as reading the facts needs nothing but its path.
class UiBundleOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // One folder per test and process: CTest runs the cases in parallel processes, and other
    // checkouts on the machine may run the same cases at the same time.
    root = std::filesystem::path(::testing::TempDir()) /
           (std::string("diag_ui_bundle_") + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An earlier run that ended early may have left a folder with the same name, and its manifest
    // would break the test that expects none.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "Contents/x86_64-linux");
    // Opening a file for writing does not create folders, so writeManifest() depends on this one.
    std::filesystem::create_directories(root / "Contents/Resources/ui");
    image = (root / "Contents/x86_64-linux/Brisquelle.so").string();
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  void writeManifest(const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the next read. Opening it also cuts the old content, so a second call replaces the manifest.
    std::ofstream(root / "Contents/Resources/ui/manifest.json", std::ios::binary) << text;
  }

  // A manifest of exactly `size` bytes whose build time sits at the start.
  static std::string padded(std::size_t size) {
    std::string text = R"({"buildTime":"big","pad":")";
    // The 2 leaves room for the closing quote and brace. The start is 26 bytes long, so a size of
    // 100 gets 72 fill bytes. A size below 28 would wrap around, because the subtraction is
    // unsigned.
    text += std::string(size - text.size() - 2, 'p');
    text += "\"}";
    return text;
  }

  std::filesystem::path root;
  std::string image;
};

TEST_F(UiBundleOnDisk, ReadsTheManifestOfTheBundle) {
  // A missing file is no error for the caller; it gives an empty record.
  EXPECT_TRUE(readUiBundleFacts(image).empty());  // no manifest yet
  writeManifest(R"({"buildTime":"t","sourceRevision":"r"})");
  const UiBundleFacts facts = readUiBundleFacts(image);
  EXPECT_STREQ(facts.buildTime, "t");
  EXPECT_STREQ(facts.sourceRevision, "r");
  EXPECT_STREQ(facts.sha256, "");
}

TEST_F(UiBundleOnDisk, SizeLimit) {
  writeManifest(padded(kUiManifestMaxBytes));
  EXPECT_STREQ(readUiBundleFacts(image).buildTime, "big");
  // One byte over the limit refuses the whole file. The build time is near the start, so a reader
  // that merely cut the text could still have found it.
  writeManifest(padded(kUiManifestMaxBytes + 1));
  EXPECT_TRUE(readUiBundleFacts(image).empty());
}

}  // namespace
}  // namespace tarnu
