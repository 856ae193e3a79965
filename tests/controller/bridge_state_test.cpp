// State and CC maps over the bridge: "tarnu.getState" answers with the state document,
// "tarnu.setState" edits each given parameter at the host, "tarnu.setCcMap" adopts the map.
#include <gtest/gtest.h>

#include <string>

#include "controller_rig.h"
#include "documents/state_document.h"

namespace {

using namespace controller_test;
using tarnu::DiagnosticLifecycleKind;
using tarnu::host::HandlerCall;

void post(Rig& rig, const std::string& text) {
  rig.ctl->handleBridgeMessage(text.data(), text.size());
}

TEST(BridgeState, GetStateAnswersWithTheCurrentDocumentAndRecordsIt) {
  Rig rig;
  rig.open();
  ASSERT_EQ(rig.ctl->setParamNormalized(0, 1.0), kResultOk);  // sync.bpm 240
  post(rig, R"({"type":"tarnu.setCcMap","map":[{"cc":74,"path":"mix.wet"}]})");
  rig.page.clear();

  post(rig, R"({"type":"tarnu.getState"})");
  ASSERT_EQ(rig.page.size(), 1u);
  const std::string head = "{\"type\":\"tarnu.state\",\"state\":";
  ASSERT_EQ(rig.page[0].rfind(head, 0), 0u) << rig.page[0];
  ASSERT_EQ(rig.page[0].back(), '}');
  const std::string document =
      rig.page[0].substr(head.size(), rig.page[0].size() - head.size() - 1);

  tarnu::StateChunk chunk;
  ASSERT_TRUE(tarnu::parseStateJson(document.data(), document.size(), chunk)) << document;
  for (uint32 i = 0; i < 25; ++i) EXPECT_TRUE(chunk.paramSet[i]) << i;
  EXPECT_EQ(chunk.params[0], 240);
  EXPECT_EQ(chunk.params[13], 0.5);
  EXPECT_EQ(chunk.variation, -1);
  ASSERT_TRUE(chunk.hasCcMap);
  EXPECT_EQ(chunk.ccMap.bindings[0].cc, 74);
  EXPECT_FALSE(chunk.hasSampler);

  EXPECT_EQ(rig.ctl->currentPresetState().lastStateBytes, static_cast<int64>(document.size()));
  EXPECT_EQ(rig.newest().kind, DiagnosticLifecycleKind::StateSaved);
  EXPECT_EQ(field(rig.newest(), "stateBytes")->number, static_cast<double>(document.size()));
  EXPECT_STREQ(field(rig.newest(), "source")->text, "ui");
}

TEST(BridgeState, GetStateWithoutASinkStillRecordsTheSave) {
  Rig rig;
  rig.open(true, true, false);
  post(rig, R"({"type":"tarnu.getState"})");
  EXPECT_EQ(rig.newest().kind, DiagnosticLifecycleKind::StateSaved);
  EXPECT_GT(rig.ctl->currentPresetState().lastStateBytes, 0);
}

TEST(BridgeState, SetStateEditsEachGivenParameterAsAGestureOfItsOwn) {
  Rig rig;
  rig.open();
  rig.page.clear();
  const std::string message =
      R"({"type":"tarnu.setState","state":{"params":{"mix.dry":0.5,"mix.wet":nan}}})";
  post(rig, message);

  // mix.dry alone: its NaN neighbour names no value.
  const auto& calls = rig.handler.calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].kind, HandlerCall::kBeginEdit);
  EXPECT_EQ(calls[1].kind, HandlerCall::kPerformEdit);
  EXPECT_EQ(calls[1].value, 0.5);
  EXPECT_EQ(calls[2].kind, HandlerCall::kEndEdit);
  for (const auto& call : calls) EXPECT_EQ(call.id, 12u);
  EXPECT_EQ(rig.ctl->getParamNormalized(13), 0.5);

  const auto reports = rig.pageOf("tarnu.paramChanged");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0],
            R"({"type":"tarnu.paramChanged","path":"mix.dry","value":0.5,"normalized":0.5})");

  EXPECT_EQ(rig.newest().kind, DiagnosticLifecycleKind::StateRestored);
  EXPECT_EQ(field(rig.newest(), "stateBytes")->number, static_cast<double>(message.size()));
  EXPECT_STREQ(field(rig.newest(), "source")->text, "ui");
  EXPECT_FALSE(rig.ctl->hasCustomCcMap());
}

TEST(BridgeState, SetStateWithACcMapAdoptsIt) {
  Rig rig;
  rig.open();
  post(
      rig,
      R"({"type":"tarnu.setState","state":{"ccMap":{"version":1,"bindings":[{"cc":1,"path":"tone.high"}]}}})");
  EXPECT_TRUE(rig.ctl->hasCustomCcMap());
  EXPECT_EQ(rig.peer.withId("tarnu.ccMap").size(), 1u);
  // No parameter was given, so the host hears only the new CC assignment, at the next tick.
  EXPECT_TRUE(rig.handler.calls().empty());
  rig.ctl->tickCadence();
  ASSERT_EQ(rig.handler.calls().size(), 1u);
  EXPECT_EQ(rig.handler.calls()[0].kind, HandlerCall::kRestartComponent);
  EXPECT_EQ(rig.handler.calls()[0].flags, kMidiCCAssignmentChanged);
}

TEST(BridgeState, CcMapIsAdoptedForTheHostTheProcessorAndThePage) {
  Rig rig;
  rig.open();
  rig.page.clear();
  post(
      rig,
      R"({"type":"tarnu.setCcMap","map":{"version":1,"bindings":[{"cc":74,"channel":2,"path":"mix.wet"}]}})");
  ASSERT_TRUE(rig.ctl->hasCustomCcMap());
  ParamID id = 0;
  EXPECT_EQ(rig.ctl->getMidiControllerAssignment(0, 1, 74, id), kResultTrue);
  EXPECT_EQ(id, 13u);
  const auto sent = rig.peer.withId("tarnu.ccMap");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].json.find("\"cc\":74"), std::string::npos) << sent[0].json;
  EXPECT_EQ(rig.pageOf("tarnu.ccMapChanged").size(), 1u);
  EXPECT_EQ(rig.newest().kind, DiagnosticLifecycleKind::CcMapChanged);
}

TEST(BridgeState, MessagesWithoutTheirDocumentAreIgnored) {
  const char* const messages[] = {
      R"({"type":"tarnu.setCcMap","map":{"version":1}})",
      R"({"type":"tarnu.setCcMap","map":"none"})",
      R"({"type":"tarnu.setCcMap"})",
      R"({"type":"tarnu.setState","state":"{}"})",
      R"({"type":"tarnu.setState"})",
  };
  for (const char* message : messages) {
    SCOPED_TRACE(message);
    Rig rig;
    rig.open();
    rig.page.clear();
    const uint32 events = rig.ctl->lifecycle().count();
    post(rig, message);
    EXPECT_FALSE(rig.ctl->hasCustomCcMap());
    EXPECT_TRUE(rig.page.empty());
    EXPECT_TRUE(rig.handler.calls().empty());
    EXPECT_TRUE(rig.peer.withId("tarnu.ccMap").empty());
    EXPECT_EQ(rig.ctl->lifecycle().count(), events);
  }
}

}  // namespace
