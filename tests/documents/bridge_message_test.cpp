// Bridge message parser: members read and their kinds, members skipped, and whole-message failures.
#include "documents/bridge_message.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Passes the length explicitly, so the tests set where the text ends. The verdict is the return
// value and the members read are left in m.
bool parse(const std::string& text, tarnu::BridgeMessage& m) {
  return tarnu::parseBridgeMessage(text.data(), text.size(), m);
}

TEST(BridgeMessage, EmptyObject) {
  tarnu::BridgeMessage m;
  ASSERT_TRUE(parse(" {} \n", m));
  EXPECT_EQ(m.type, "");
  EXPECT_EQ(m.diagAction, 0);
  tarnu::BridgeMessage trailing;
  // Whitespace may surround the object, but a stray character or a second object after the closing
  // brace fails the whole parse.
  EXPECT_FALSE(parse("{}x", trailing));
  EXPECT_FALSE(parse("{} {}", trailing));
}

TEST(BridgeMessage, EveryMemberItReads) {
  tarnu::BridgeMessage m;
  // Repeated members follow different rules: the later "type" replaces "old", while the two
  // "feeds" arrays add up in one mask and the name "bogus" adds no bit.
  ASSERT_TRUE(parse(
      R"({"type":"old","type":"tarnu.setParam","path":"mix.wet","id":"p1","source":"hosted",)"
      R"("bankPath":"/b","url":"https://x/y.zip","sha256":"00ff","instrument":"kit","value":nan,)"
      R"("note":60,"velocity":0.5,"hz":30,"state":{"variation":2,"params":{"mix.wet":0.25}},)"
      R"("map":[{"cc":74,"path":"mix.wet"}],"pads":{"a":{"gain":2}},"pads":{"b":{"pan":1}},)"
      R"("feeds":["lifecycle","bogus"],"feeds":["host"],"stimulus":{"kind":"ping","at":[1]},)"
      R"("unknown":{"deep":[[[]]]}})",
      m));
  EXPECT_EQ(m.type, "tarnu.setParam");
  EXPECT_EQ(m.path, "mix.wet");
  EXPECT_EQ(m.id, "p1");
  EXPECT_EQ(m.source, "hosted");
  EXPECT_EQ(m.bankPath, "/b");
  EXPECT_EQ(m.url, "https://x/y.zip");
  EXPECT_EQ(m.sha256, "00ff");
  EXPECT_EQ(m.instrument, "kit");
  EXPECT_TRUE(m.hasValue);
  EXPECT_TRUE(std::isnan(m.value));
  EXPECT_EQ(m.note, 60);
  EXPECT_EQ(m.velocity, 0.5);
  EXPECT_EQ(m.hz, 30);
  ASSERT_TRUE(m.hasState);
  EXPECT_EQ(m.state.variation, 2);
  // Parameters arrive by path and are stored by index: "mix.wet" lands in slot 13.
  EXPECT_EQ(m.state.params[13], 0.25);
  ASSERT_TRUE(m.hasMap);
  EXPECT_EQ(m.map.count, 1u);
  ASSERT_TRUE(m.hasPads);
  EXPECT_EQ(m.pads.entries.size(), 2u);  // a second "pads" merges into the first
  EXPECT_EQ(m.feedMask, 64u | 1u);
  EXPECT_EQ(m.stimulusKind, "ping");
  EXPECT_EQ(m.diagAction, 0);
}

TEST(BridgeMessage, KnownMembersOfAnotherKindAreSkipped) {
  tarnu::BridgeMessage m;
  // Each member here has the wrong kind for its name and is passed over, leaving its flag or
  // default untouched. The message still parses, unlike one with "type":5 below.
  ASSERT_TRUE(
      parse(R"({"state":"s","map":{"version":1},"pads":[1],"feeds":"lifecycle","stimulus":7})", m));
  EXPECT_FALSE(m.hasState);
  EXPECT_FALSE(m.hasMap);
  EXPECT_FALSE(m.hasPads);
  EXPECT_EQ(m.feedMask, 0u);
  EXPECT_EQ(m.stimulusKind, "");
  EXPECT_FALSE(m.hasValue);
}

TEST(BridgeMessage, FailingMessages) {
  // Sits under the unknown member "other", so the nesting limit also holds for values that are
  // skipped. The three levels under "unknown" in the earlier test pass.
  const std::string deep = std::string(33, '[') + std::string(33, ']');
  // Scalar members of the wrong kind fail the message, and so does a fault inside a nested state,
  // map, pads, feeds or stimulus value.
  const std::string texts[] = {
      R"({"value":"0.7"})",
      R"({"type":5})",
      R"({"note":true})",
      R"({"hz":null})",
      R"({"feeds":["lifecycle",1]})",
      R"({"feeds":["host",]})",
      R"({"stimulus":{"kind":3}})",
      R"({"state":{"variation":"x"}})",
      R"({"map":[{"cc":1,"path":2}]})",
      R"({"pads":{"a":{"gain":1,}}})",
      R"({"other":)" + deep + "}",
      R"(["tarnu.ready"])",
      R"({"type":"tarnu.ready")",
      "",
  };
  for (const std::string& text : texts) {
    tarnu::BridgeMessage m;
    EXPECT_FALSE(parse(text, m)) << text;
  }
}

TEST(BridgeMessage, DiagnosticActionByExactType) {
  const struct {
    const char* type;
    tarnu::DiagnosticBridgeAction action;
  } cases[] = {
      {"tarnu.diag.subscribe", tarnu::DiagnosticBridgeAction::subscribe},
      {"tarnu.diag.unsubscribe", tarnu::DiagnosticBridgeAction::unsubscribe},
      {"tarnu.diag.stimulus", tarnu::DiagnosticBridgeAction::stimulus},
      {"tarnu.diag.subscribeX", tarnu::DiagnosticBridgeAction::none},
      {"tarnu.diag.Subscribe", tarnu::DiagnosticBridgeAction::none},
      {"tarnu.ready", tarnu::DiagnosticBridgeAction::none},
  };
  for (const auto& c : cases) {
    tarnu::BridgeMessage m;
    // The type stands between two other members, so the action must be found wherever it appears.
    // "subscribeX" rules out a prefix match and "Subscribe" a match that ignores case.
    ASSERT_TRUE(parse(std::string(R"({"feeds":[],"type":")") + c.type + R"(","value":1})", m))
        << c.type;
    EXPECT_EQ(m.diagAction, static_cast<uint8_t>(c.action)) << c.type;
  }
}

}  // namespace
