// The controller's bank bridge: bank-preset values as host gestures, the bank request and pad
// overrides as peer messages, the processor's reply and the state restores reaching the page, and
// the pad overrides kept in the controller's own state.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "controller_rig.h"

namespace {

using namespace controller_test;
using tarnu::host::HandlerCall;

// The tests compare this text byte for byte, so it also shows that the pad map passes through the
// controller without being reformatted.
const char kPadMap[] = R"({"kick":{"gain":0.5}})";

// Cuts the raw pads value out of a bank state message without parsing it. It depends on "banks"
// following "pads" directly; if that key order changes, the marker text comes back and the
// comparisons fail visibly.
std::string bankStatePads(const std::string& text) {
  const std::string head = "\"pads\":";
  const size_t at = text.find(head);
  const size_t end = text.find(",\"banks\":", at);
  if (at == std::string::npos || end == std::string::npos) return "<no pads>";
  return text.substr(at + head.size(), end - at - head.size());
}

// Reads the reason up to the next quote, so it suits only values without escaped quotes. The 10
// skipped is the length of the search text, from the opening quote of the key to the opening quote
// of the value.
std::string reasonOf(const std::string& text) {
  const size_t at = text.find("\"reason\":\"");
  if (at == std::string::npos) return "<no reason>";
  const size_t from = at + 10;
  return text.substr(from, text.find('"', from) - from);
}

// GoogleTest builds a new fixture for each test, so the controller, the recorded host calls and
// the page texts start fresh.
struct BankBridgeTest : ::testing::Test {
  Rig rig;
  // The number of host calls made when each page text went out, to order the two.
  std::vector<size_t> pageAtCall;

  // The sink is set after open so that this one is in force during the test. It still fills
  // rig.page, which keeps pageOf working, and adds one count per text, so both vectors stay in
  // step as long as they are cleared together.
  void openWithOrderedPage() {
    rig.open();
    rig.ctl->setBridgeSink([this](const std::string& text) {
      rig.page.push_back(text);
      pageAtCall.push_back(rig.handler.calls().size());
    });
  }
  // The message goes in as pointer and length, both taken from the same string, which outlives the
  // call.
  void post(const std::string& json) { rig.ctl->handleBridgeMessage(json.data(), json.size()); }
};

TEST_F(BankBridgeTest, EditParamIsOneHostGestureWithTheChangeReportedInside) {
  struct Case {
    uint32 id;
    double plain;
    double normalized;
  } cases[] = {{13, 0.7, 0.7}, {0, 300, 1}, {0, 10, 0}};
  // Parameter 0 runs from 40 to 240, as the reading test below shows, so 300 is clamped to
  // normalized 1 and 10 to normalized 0.
  openWithOrderedPage();
  tarnu::TarnuController::BankBridge bridge(*rig.ctl);
  for (const Case& c : cases) {
    rig.handler.clearCalls();
    rig.page.clear();
    // Cleared together with the calls and the page, since the counts are compared as a whole
    // below.
    pageAtCall.clear();
    bridge.editParam(c.id, c.plain);
    const auto& calls = rig.handler.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, HandlerCall::kBeginEdit);
    EXPECT_EQ(calls[1].kind, HandlerCall::kPerformEdit);
    EXPECT_DOUBLE_EQ(calls[1].value, c.normalized);
    EXPECT_EQ(calls[2].kind, HandlerCall::kEndEdit);
    for (const auto& call : calls) EXPECT_EQ(call.id, c.id);
    EXPECT_DOUBLE_EQ(rig.ctl->getParamNormalized(c.id), c.normalized);
    // Exactly one report, after the begin and before the perform.
    ASSERT_EQ(rig.pageOf("tarnu.paramChanged").size(), 1u);
    // A count of 1 means only the begin had reached the host when the text went out. The single
    // entry also proves that no other page text was sent during the gesture.
    EXPECT_EQ(pageAtCall, std::vector<size_t>{1});
  }

  rig.handler.clearCalls();
  rig.page.clear();
  // Refused edits must leave no trace: neither an id the bridge does not accept nor a NaN value
  // may open a gesture, because the host would then see a begin without a valid value.
  bridge.editParam(25, 0.5);
  bridge.editParam(13, std::nan(""));
  EXPECT_TRUE(rig.handler.calls().empty());
  EXPECT_TRUE(rig.page.empty());
}

TEST_F(BankBridgeTest, ReadParamGivesThePlainValueSnappedToItsStep) {
  rig.open();
  tarnu::TarnuController::BankBridge bridge(*rig.ctl);
  // The qualified name calls the base class version directly, bypassing any override in the
  // controller, so the test sets just the stored value. Normalized 0.4 means 40 + 0.4 * 200 = 120.
  rig.ctl->EditControllerEx1::setParamNormalized(0, 0.4);
  EXPECT_EQ(bridge.readParam(0), 120);
  rig.ctl->EditControllerEx1::setParamNormalized(0, 80.5 / 200);  // 120.5 BPM rounds up
  EXPECT_EQ(bridge.readParam(0), 121);
  rig.ctl->EditControllerEx1::setParamNormalized(0, 80.4 / 200);
  EXPECT_EQ(bridge.readParam(0), 120);
  // An id that cannot be edited reads as 0 instead of failing.
  EXPECT_EQ(bridge.readParam(25), 0);
}

TEST_F(BankBridgeTest, NotedPresetIsCutInTheFactsButWholeForTheProcessor) {
  rig.open();
  tarnu::TarnuController::BankBridge bridge(*rig.ctl);
  // 120 characters exceed the 95 that the preset facts keep, so the cut copy and the whole one can
  // be told apart.
  const std::string longId(120, 'p');
  bridge.notePresetSelected(longId, "Soft");
  EXPECT_EQ(std::string(rig.ctl->currentPresetState().currentId), longId.substr(0, 95));
  EXPECT_STREQ(rig.ctl->currentPresetState().currentName, "Soft");
  const auto& event = rig.newest();
  EXPECT_EQ(event.kind, tarnu::DiagnosticLifecycleKind::PresetLoaded);
  // Fatal, because the next line dereferences the field.
  ASSERT_NE(field(event, "origin"), nullptr);
  EXPECT_STREQ(field(event, "origin")->text, "bank");
  const auto sent = rig.peer.withId("tarnu.diag.presetLoaded");
  ASSERT_EQ(sent.size(), 1u);
  // The processor gets the id before the cut: all 120 characters, not the 95 kept in the facts.
  EXPECT_EQ(sent[0].json, longId);

  // A name is never cut inside a character.
  bridge.notePresetSelected("x", std::string(94, 'n') + "\xC3\xA9");
  // The name is 94 letters plus a two-byte character, 96 bytes in all. A plain cut at 95 would
  // leave half of that character, so the cut moves back to 94.
  EXPECT_EQ(std::string(rig.ctl->currentPresetState().currentName), std::string(94, 'n'));
}

TEST_F(BankBridgeTest, BankRequestGoesToTheProcessorAndItsReplyReachesThePage) {
  rig.open();
  post(
      R"({"type":"tarnu.loadBank","source":"user-folder","bankPath":"/packs/keys","sha256":"ab","instrument":"piano"})");
  const auto requests = rig.peer.withId("tarnu.loadRuntimeBank");
  ASSERT_EQ(requests.size(), 1u);
  // The processor receives four fields joined by newlines, in the order source, path, hash,
  // instrument. The order carries the meaning, as the fields have no names.
  EXPECT_EQ(requests[0].json, "user-folder\n/packs/keys\nab\npiano");
  // Sending the request reports nothing yet; the page hears of the bank only once the reply
  // arrives.
  EXPECT_TRUE(rig.pageOf("tarnu.bankState").empty());

  // The first line of a reply is the error code and the rest is a readable detail.
  const std::string reply = "bank-too-large\nthe engine refused the staged bank (arena capacity)";
  EXPECT_EQ(rig.deliver("tarnu.runtimeBankResult", &reply), kResultOk);
  const auto states = rig.pageOf("tarnu.bankState");
  ASSERT_EQ(states.size(), 1u);
  // The closing braces in the expected text show that the error object ends after the id, so the
  // detail line is not part of it. The id comes from the instrument of the earlier request, which
  // the controller has to remember because the reply does not repeat it.
  EXPECT_NE(states[0].find(R"(,"error":{"code":"bank-too-large","requestedId":"piano"}})"),
            std::string::npos)
      << states[0];
  // A reply without its payload changes nothing.
  EXPECT_EQ(rig.deliver("tarnu.runtimeBankResult"), kResultOk);
  EXPECT_EQ(rig.pageOf("tarnu.bankState").size(), 1u);
}

TEST_F(BankBridgeTest, WithoutAMessageObjectTheRequestIsAnsweredMissingAtOnce) {
  // Never initialized: there is no host to make message objects.
  rig.ctl->setBridgeSink([this](const std::string& text) { rig.page.push_back(text); });
  post(
      R"({"type":"tarnu.loadBank","source":"user-folder","bankPath":"/packs/keys","instrument":"piano"})");
  // Without an instrument the error names the bank path instead, so the page can still match the
  // answer to its request.
  post(R"({"type":"tarnu.loadBank","source":"user-folder","bankPath":"/packs/keys"})");
  const auto states = rig.pageOf("tarnu.bankState");
  // Both answers are there although no reply was delivered: the failure to send is reported within
  // the call itself.
  ASSERT_EQ(states.size(), 2u);
  EXPECT_NE(states[0].find(R"("error":{"code":"missing","requestedId":"piano"})"),
            std::string::npos)
      << states[0];
  EXPECT_NE(states[1].find(R"("error":{"code":"missing","requestedId":"/packs/keys"})"),
            std::string::npos)
      << states[1];
}

TEST_F(BankBridgeTest, PadOverridesAreKeptOnlyWhenTheProcessorWasTold) {
  rig.open(true, false);  // no processor connected
  post(std::string(R"({"type":"tarnu.setPadOverrides","pads":)") + kPadMap + "}");
  EXPECT_TRUE(rig.pageOf("tarnu.bankState").empty());
  // An empty object means the pads were not stored. Keeping them would let the saved state
  // disagree with what the processor plays.
  EXPECT_EQ(rig.saveController(), "{}");

  // The same message is repeated after connecting, so the connection is the only thing that
  // differs between the two outcomes.
  rig.ctl->connect(&rig.peer);
  post(std::string(R"({"type":"tarnu.setPadOverrides","pads":)") + kPadMap + "}");
  const auto sent = rig.peer.withId("tarnu.padOverrides");
  ASSERT_EQ(sent.size(), 1u);
  // The processor gets the bare pad map, without the message type around it.
  EXPECT_EQ(sent[0].json, kPadMap);
  const auto states = rig.pageOf("tarnu.bankState");
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(reasonOf(states[0]), "setPadOverrides");
  EXPECT_EQ(bankStatePads(states[0]), kPadMap);
}

TEST_F(BankBridgeTest, PadOverridesSurviveTheControllerStateAndComeBackAfterRestore) {
  rig.open();
  post(std::string(R"({"type":"tarnu.setPadOverrides","pads":)") + kPadMap + "}");
  const std::string saved = rig.saveController();
  // The pads are saved under a sampler object with a version number, the same shape that a
  // component state uses to carry them.
  EXPECT_EQ(saved, std::string(R"({"sampler":{"v":1,"pads":)") + kPadMap + "}}");
  post(R"({"type":"tarnu.getState"})");
  ASSERT_EQ(rig.pageOf("tarnu.state").size(), 1u);
  EXPECT_NE(rig.pageOf("tarnu.state")[0].find(kPadMap), std::string::npos);

  // A second controller starts without pads, so what it reports after the restore can only come
  // from the saved text.
  Rig other;
  other.open();
  EXPECT_EQ(other.restoreController(saved), kResultOk);
  const auto states = other.pageOf("tarnu.bankState");
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(reasonOf(states[0]), "restore");
  EXPECT_EQ(bankStatePads(states[0]), kPadMap);
  // Saving again gives the same text, so repeated save and load cycles do not alter the pads.
  EXPECT_EQ(other.saveController(), saved);
  // Restoring the controller's own state tells the processor nothing.
  EXPECT_TRUE(other.peer.withId("tarnu.padOverrides").empty());
}

TEST_F(BankBridgeTest, RestoresWithoutPadsClearThemAndReportTheBankState) {
  // The flag picks the restore path. Both paths must treat absent pads as an empty map, not as a
  // reason to keep the old one.
  struct Case {
    const char* name;
    bool component;
    const char* text;
  } cases[] = {
      {"component state without sampler", true, R"({"params":{"mix.wet":0.25}})"},
      {"controller state {}", false, "{}"},
  };
  for (const Case& c : cases) {
    // Each case gets its own rig and sets pads first; otherwise the clearing would have nothing to
    // clear and the check would pass for free.
    Rig r;
    r.open();
    const std::string set =
        std::string(R"({"type":"tarnu.setPadOverrides","pads":)") + kPadMap + "}";
    r.ctl->handleBridgeMessage(set.data(), set.size());
    // Setting the pads has already sent a bank state, so it is dropped here to leave only the one
    // from the restore.
    r.page.clear();
    EXPECT_EQ(c.component ? r.restoreComponent(c.text) : r.restoreController(c.text), kResultOk)
        << c.name;
    const auto states = r.pageOf("tarnu.bankState");
    ASSERT_EQ(states.size(), 1u) << c.name;
    EXPECT_EQ(reasonOf(states[0]), "restore") << c.name;
    EXPECT_EQ(bankStatePads(states[0]), "{}") << c.name;
    EXPECT_EQ(r.saveController(), "{}") << c.name;
  }

  // A component state that carries pads hands them over.
  Rig r;
  r.open();
  // The same wrapper that the controller writes for itself is accepted inside a component state,
  // and its pads reach the page.
  EXPECT_EQ(r.restoreComponent(std::string(R"({"sampler":{"v":1,"pads":)") + kPadMap + "}}"),
            kResultOk);
  ASSERT_EQ(r.pageOf("tarnu.bankState").size(), 1u);
  EXPECT_EQ(bankStatePads(r.pageOf("tarnu.bankState")[0]), kPadMap);
}

TEST_F(BankBridgeTest, PageStateRestoreSendsItsPadsToTheProcessorFirst) {
  rig.open();
  post(R"({"type":"tarnu.setState","state":{"params":{"mix.dry":0.5}}})");
  const auto sent = rig.peer.withId("tarnu.padOverrides");
  ASSERT_EQ(sent.size(), 1u);
  // The state names no pads, so the processor is told to use an empty map. This differs from a
  // restore of the controller's own state, which sends no pads message.
  EXPECT_EQ(sent[0].json, "{}");
  const auto states = rig.pageOf("tarnu.bankState");
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(reasonOf(states[0]), "restore");

  // Without a processor the previous pads stay, and the bank state is still sent.
  post(std::string(R"({"type":"tarnu.setPadOverrides","pads":)") + kPadMap + "}");
  // The pads were accepted while connected; from here on the empty map of the next state cannot be
  // delivered.
  rig.ctl->disconnect(&rig.peer);
  rig.page.clear();
  post(R"({"type":"tarnu.setState","state":{"params":{}}})");
  ASSERT_EQ(rig.pageOf("tarnu.bankState").size(), 1u);
  // The old map stays for the same reason that undelivered overrides are not kept: the
  // controller's copy changes only when the processor has been told.
  EXPECT_EQ(bankStatePads(rig.pageOf("tarnu.bankState")[0]), kPadMap);
}

TEST_F(BankBridgeTest, BankMessagesAreAnsweredThroughThePage) {
  rig.open();
  post(R"({"type":"tarnu.pickFolder"})");
  // The request is answered with ok false and an error text instead of silence, so a page waiting
  // for a folder gets a definite result.
  EXPECT_EQ(
      rig.pageOf("tarnu.folderPicked"),
      std::vector<std::string>{
          R"({"type":"tarnu.folderPicked","ok":false,"error":"this build has no folder picker"})"});
  post(R"({"type":"tarnu.getBankState"})");
  ASSERT_EQ(rig.pageOf("tarnu.bankState").size(), 1u);
  // The reason tells the page why a bank state came: "query" for its own question, as against
  // "restore" or "setPadOverrides" in the tests above.
  EXPECT_EQ(reasonOf(rig.pageOf("tarnu.bankState")[0]), "query");
}

}  // namespace
