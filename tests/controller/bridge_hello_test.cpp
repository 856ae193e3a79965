// The hello the page gets for "tarnu.ready", and host changes before and after it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "../support/fixture_text.h"
#include "controller_rig.h"
#include "diagnostics/host_facts.h"

namespace {

using namespace controller_test;

void post(Rig& rig, const std::string& text) {
  rig.ctl->handleBridgeMessage(text.data(), text.size());
}

std::string fixture(const std::string& name) {
  std::string text;
  tarnu::test::readFixtureText(std::string(TARNU_CONTROLLER_FIXTURES) + "/" + name, text);
  return text;
}

// Records made here differ only in sample rate, so a reaction to a new one can be traced to that
// field.
std::string hostFactsRecord(double sampleRate) {
  tarnu::HostFacts facts;
  facts.sampleRate = sampleRate;
  facts.maxBlockFrames = 512;
  facts.internalSampleRate = 48000;
  uint8_t bytes[tarnu::kHostFactsRecordBytes];
  tarnu::encodeHostFacts(facts, bytes);
  // The length is passed explicitly because the encoded record is binary and may contain zero
  // bytes, which would otherwise cut the string short.
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

TEST(BridgeHello, FreshControllerGreetsWithTheGoldenText) {
  Rig rig;
  rig.open();
  rig.page.clear();
  post(rig, R"({"type":"tarnu.ready"})");
  ASSERT_EQ(rig.page.size(), 1u);
  // Setting the variable to any value, even an empty one, rewrites the golden file first. The
  // temporary stream closes at the end of the statement, so the comparison below reads the new
  // text, and such a run cannot detect a changed hello.
  if (std::getenv("TARNU_UPDATE_GOLDEN"))
    std::ofstream(std::string(TARNU_CONTROLLER_FIXTURES) + "/hello_fresh.json")
        << rig.page[0] << '\n';
  EXPECT_EQ(rig.page[0], fixture("hello_fresh.json"));
  EXPECT_TRUE(rig.ctl->hasSentHello());
  // Nothing reached the host or the processor.
  EXPECT_TRUE(rig.handler.calls().empty());
}

TEST(BridgeHello, CarriesTheCcMapAndTheNewestHealthReportOnceTheyArrive) {
  Rig rig;
  rig.open();
  post(rig, R"({"type":"tarnu.ready"})");
  // Until there is something to report, the keys are left out altogether, not sent as null or
  // empty.
  EXPECT_EQ(rig.page.back().find("\"ccMap\""), std::string::npos);
  EXPECT_EQ(rig.page.back().find("\"runtimeHealth\""), std::string::npos);

  post(rig,
       R"({"type":"tarnu.setCcMap","map":{"version":1,"bindings":[{"cc":74,"path":"mix.wet"}]}})");
  const std::string first = R"({"format":"first"})", second = R"({"format":"second"})";
  rig.deliver("tarnu.runtimeDiagnostics", &first);
  // The second report replaces the first; the hello carries only the latest.
  rig.deliver("tarnu.runtimeDiagnostics", &second);
  rig.page.clear();
  post(rig, R"({"type":"tarnu.ready"})");
  ASSERT_EQ(rig.page.size(), 1u);
  const std::string& hello = rig.page[0];
  // Needs no check of its own: if the key is missing, `npos` is the largest possible value and the
  // ordering test below fails.
  const std::size_t presets = hello.find("\"factoryPresets\"");
  const std::size_t map = hello.find(",\"ccMap\":{\"version\":1,\"bindings\":[{");
  const std::size_t health = hello.find(",\"runtimeHealth\":{\"format\":\"second\"},\"identity\"");
  ASSERT_NE(map, std::string::npos) << hello;
  ASSERT_NE(health, std::string::npos) << hello;
  EXPECT_LT(presets, map);
  EXPECT_LT(map, health);
}

TEST(BridgeHello, WithoutASinkTheHelloIsOnlyMarkedSent) {
  Rig rig;
  // The last argument leaves the page's sink out, so the hello has nowhere to go but must still be
  // marked as sent.
  rig.open(true, true, false);
  post(rig, R"({"type":"tarnu.ready"})");
  EXPECT_TRUE(rig.ctl->hasSentHello());
  EXPECT_TRUE(rig.page.empty());
}

TEST(BridgeHello, HostChangesReachThePageOnlyBetweenHelloAndEditorClose) {
  Rig rig;
  rig.open();
  rig.page.clear();
  const std::string at44 = hostFactsRecord(44100), at48 = hostFactsRecord(48000),
                    at96 = hostFactsRecord(96000);

  rig.deliver("tarnu.diag.hostFacts", &at44);
  EXPECT_TRUE(rig.pageOf("tarnu.hostChanged").empty());
  // Before the hello the change is still logged, though the page is not told.
  EXPECT_EQ(rig.newest().kind, tarnu::DiagnosticLifecycleKind::SampleRateChanged);

  post(rig, R"({"type":"tarnu.ready"})");
  ASSERT_EQ(rig.pageOf("tarnu.hello").size(), 1u);
  // The hello itself carries what is known of the host.
  EXPECT_NE(rig.pageOf("tarnu.hello")[0].find("\"host\":{"), std::string::npos);

  rig.deliver("tarnu.diag.hostFacts", &at48);
  const auto changed = rig.pageOf("tarnu.hostChanged");
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_NE(changed[0].find("48000"), std::string::npos) << changed[0];

  rig.ctl->onEditorClosed();
  EXPECT_FALSE(rig.ctl->hasSentHello());
  // 96000 differs from the last rate sent, so the silence comes from the closed editor and not
  // from an unchanged value.
  rig.deliver("tarnu.diag.hostFacts", &at96);
  EXPECT_EQ(rig.pageOf("tarnu.hostChanged").size(), 1u);
}

}  // namespace
