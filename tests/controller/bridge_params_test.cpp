// Parameter edits from the page: "tarnu.setParam" and its gestures reach the host and are not
// echoed back; the factory-preset request runs as a host program change.
#include <gtest/gtest.h>

#include <string>

#include "controller/controller_ids.h"
#include "controller_rig.h"

namespace {

using namespace controller_test;
using tarnu::FACTORY_PRESET_LIST_ID;
using tarnu::host::HandlerCall;

void post(Rig& rig, const std::string& text) {
  rig.ctl->handleBridgeMessage(text.data(), text.size());
}

TEST(BridgeParams, SetParamReachesTheHostNormalizedAndIsNotEchoed) {
  Rig rig;
  rig.open();
  rig.page.clear();
  post(rig, R"({"type":"tarnu.setParam","path":"mix.wet","value":0.7})");
  ASSERT_EQ(rig.handler.calls().size(), 1u);
  EXPECT_EQ(rig.handler.calls()[0].kind, HandlerCall::kPerformEdit);
  EXPECT_EQ(rig.handler.calls()[0].id, 13u);
  EXPECT_EQ(rig.handler.calls()[0].value, 0.7);
  EXPECT_EQ(rig.ctl->getParamNormalized(13), 0.7);
  EXPECT_TRUE(rig.page.empty());

  // The remembered pair was used up: the same value from host automation is reported.
  ASSERT_EQ(rig.ctl->setParamNormalized(13, 0.7), kResultOk);
  ASSERT_EQ(rig.page.size(), 1u);
  EXPECT_EQ(rig.page[0],
            R"({"type":"tarnu.paramChanged","path":"mix.wet","value":0.7,"normalized":0.7})");
}

TEST(BridgeParams, PlainValuesAreNormalizedAndClamped) {
  struct Case {
    const char* message;
    ParamID id;
    double normalized;
  };
  const Case cases[] = {
      {R"({"type":"tarnu.setParam","path":"sync.bpm","value":140})", 0, 0.5},
      {R"({"type":"tarnu.setParam","path":"sync.bpm","value":1e9})", 0, 1.0},
      {R"({"type":"tarnu.setParam","path":"sync.bpm","value":-1e400})", 0, 0.0},
      {R"({"type":"tarnu.setParam","path":"comp.threshold","value":-70})", 22, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Rig rig;
    rig.open();
    post(rig, c.message);
    ASSERT_EQ(rig.handler.calls().size(), 1u);
    EXPECT_EQ(rig.handler.calls()[0].id, c.id);
    EXPECT_EQ(rig.handler.calls()[0].value, c.normalized);
    EXPECT_TRUE(rig.page.empty());
  }
}

TEST(BridgeParams, UnusableEditsChangeNothing) {
  // Only a message that does not parse says so on standard error.
  struct Case {
    const char* message;
    bool malformed;
  };
  const Case cases[] = {
      {R"({"type":"tarnu.setParam","path":"Mix.Wet","value":0.7})", false},
      {R"({"type":"tarnu.setParam","path":"mix.wet\u0000","value":0.7})",
       false},  // no prefix match
      {R"({"type":"tarnu.setParam","path":"mix.we","value":0.7})", false},
      {R"({"type":"tarnu.setParam","path":"mix.wet"})", false},
      {R"({"type":"tarnu.setParam","path":"mix.wet","value":nan})", false},
      {R"({"type":"tarnu.setParam","path":"mix.wet","value":"0.7"})", true},
      {R"({"type":"tarnu.beginEdit","path":"Mix.Wet"})", false},
      {R"({"type":"tarnu.endEdit"})", false},
      {R"({"type":"tarnu.loadFactoryPreset","id":"Dotted-Pong"})", false},
      {R"({"type":"tarnu.loadFactoryPreset","id":""})", false},
      {R"({"type":"tarnu.diag.stimulus","stimulus":{"kind":"noteOn"}})", false},
      {R"({"type":"tarnu.somethingElse","path":"mix.wet","value":0.7})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Rig rig;
    rig.open();
    rig.page.clear();
    const uint32 events = rig.ctl->lifecycle().count();
    testing::internal::CaptureStderr();
    post(rig, c.message);
    EXPECT_EQ(testing::internal::GetCapturedStderr().empty(), !c.malformed);
    EXPECT_TRUE(rig.handler.calls().empty());
    EXPECT_TRUE(rig.page.empty());
    EXPECT_EQ(rig.ctl->getParamNormalized(13), 0.5);
    EXPECT_EQ(rig.ctl->lifecycle().count(), events);
  }
}

TEST(BridgeParams, GesturesBracketAnEditAtTheHost) {
  Rig rig;
  rig.open();
  post(rig, R"({"type":"tarnu.beginEdit","path":"tone.low"})");
  post(rig, R"({"type":"tarnu.setParam","path":"tone.low","value":20})");
  post(rig, R"({"type":"tarnu.endEdit","path":"tone.low"})");
  const auto& calls = rig.handler.calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].kind, HandlerCall::kBeginEdit);
  EXPECT_EQ(calls[1].kind, HandlerCall::kPerformEdit);
  EXPECT_EQ(calls[2].kind, HandlerCall::kEndEdit);
  for (const auto& call : calls) EXPECT_EQ(call.id, 6u);
}

// A page that goes away mid-gesture (a drag, a wheel burst whose end timer never fired) has
// every gesture it left open ended at the host, once, when the editor closes or fails.
TEST(BridgeParams, GesturesThePageLeftOpenEndWhenTheEditorGoes) {
  for (const bool closed : {true, false}) {
    SCOPED_TRACE(closed ? "closed" : "failed");
    Rig rig;
    rig.open();
    post(rig, R"({"type":"tarnu.beginEdit","path":"mix.wet"})");
    post(rig, R"({"type":"tarnu.beginEdit","path":"tone.low"})");
    post(rig, R"({"type":"tarnu.setParam","path":"tone.low","value":20})");
    post(rig, R"({"type":"tarnu.endEdit","path":"tone.low"})");
    post(rig, R"({"type":"tarnu.endEdit","path":"sync.bpm"})");  // never begun: passed on only
    rig.handler.clearCalls();
    if (closed)
      rig.ctl->onEditorClosed();
    else
      rig.ctl->onEditorError("page content process ended");
    const auto& calls = rig.handler.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, HandlerCall::kEndEdit);
    EXPECT_EQ(calls[0].id, 13u);
    rig.ctl->onEditorClosed();
    rig.ctl->onEditorError(nullptr);
    EXPECT_EQ(calls.size(), 1u);
  }
}

// A preset chosen on the page is one host gesture on the program change; the host hands the
// program change to the processor, which applies the preset itself.
TEST(BridgeParams, FactoryPresetIsOneHostGestureOnTheProgramChange) {
  Rig rig;
  rig.open();
  rig.page.clear();
  post(rig, R"({"type":"tarnu.loadFactoryPreset","id":"dotted-pong"})");
  const auto& calls = rig.handler.calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].kind, HandlerCall::kBeginEdit);
  EXPECT_EQ(calls[1].kind, HandlerCall::kPerformEdit);
  EXPECT_EQ(calls[1].value, 1.0 / 6.0);
  EXPECT_EQ(calls[2].kind, HandlerCall::kEndEdit);
  for (const auto& call : calls) EXPECT_EQ(call.id, FACTORY_PRESET_LIST_ID);

  const auto reports = rig.pageOf("tarnu.paramChanged");
  ASSERT_EQ(reports.size(), 25u);
  EXPECT_NE(reports[1].find("\"path\":\"sync.left\",\"value\":7"), std::string::npos) << reports[1];
  EXPECT_STREQ(rig.ctl->currentPresetState().currentId, "dotted-pong");

  // The host re-reads the values once, at the next tick.
  rig.ctl->tickCadence();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[3].kind, HandlerCall::kRestartComponent);
  EXPECT_EQ(calls[3].flags, kParamValuesChanged);
}

}  // namespace
