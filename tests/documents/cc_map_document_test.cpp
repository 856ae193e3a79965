// CC-map document: reading rules for bindings, failures, and the written form against golden text.
#include "documents/cc_map_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "fixture.h"

namespace {

// Hands over the exact byte count and returns the parser's verdict; the bindings end up in map.
bool parse(const std::string& text, tarnu::CcMap& map) {
  return tarnu::parseCcMapJson(text.data(), text.size(), map);
}

std::string written(const tarnu::CcMap& map) {
  std::string s;
  tarnu::writeCcMapJson(s, map);
  return s;
}

// Compares two bindings field by field. A limit's number is compared just when its flag is set,
// because without the flag the number carries no meaning. The checks are non-fatal, so one call
// reports every field that differs.
void expectSameBinding(const tarnu::CcBinding& a, const tarnu::CcBinding& b) {
  EXPECT_EQ(a.paramIndex, b.paramIndex);
  EXPECT_EQ(a.cc, b.cc);
  EXPECT_EQ(a.channel, b.channel);
  EXPECT_EQ(a.curve, b.curve);
  EXPECT_EQ(a.valueMode, b.valueMode);
  EXPECT_EQ(a.takeover, b.takeover);
  EXPECT_EQ(a.enabled, b.enabled);
  EXPECT_EQ(a.hasMin, b.hasMin);
  EXPECT_EQ(a.hasMax, b.hasMax);
  if (a.hasMin) {
    EXPECT_EQ(a.min, b.min);
  }
  if (a.hasMax) {
    EXPECT_EQ(a.max, b.max);
  }
}

TEST(CcMapRead, BareArrayAndObjectFormsAgree) {
  const std::string bindings =
      R"([{"cc":74,"path":"mix.wet"},{"cc":1,"path":"sync.bpm","channel":3}])";
  tarnu::CcMap bare, wrapped;
  ASSERT_TRUE(parse(bindings, bare));
  // Version 7 is accepted and changes nothing in how the bindings are read.
  ASSERT_TRUE(parse(R"( {"version":7,"bindings":)" + bindings + "} ", wrapped));
  // The counts are asserted first, because the loop below indexes both maps and would otherwise
  // compare default slots as if they had been read.
  ASSERT_EQ(bare.count, 2u);
  ASSERT_EQ(wrapped.count, 2u);
  for (int i = 0; i < 2; ++i) expectSameBinding(bare.bindings[i], wrapped.bindings[i]);
  EXPECT_EQ(bare.bindings[0].paramIndex, 13);
  EXPECT_EQ(bare.bindings[1].channel, 3);

  // An object without "bindings" is a valid, empty map rather than a failure.
  tarnu::CcMap onlyVersion;
  EXPECT_TRUE(parse(R"({"version":1})", onlyVersion));
  EXPECT_EQ(onlyVersion.count, 0u);
}

TEST(CcMapRead, SecondBindingsArrayAppendsAndNonArrayIsSkipped) {
  tarnu::CcMap map;
  // The string between the two arrays is passed over without clearing what the first one stored,
  // so the second array continues at slot 1.
  ASSERT_TRUE(parse(
      R"({"bindings":[{"cc":1,"path":"mix.dry"}],"bindings":"x","bindings":[{"cc":2,"path":"mix.wet"}]})",
      map));
  ASSERT_EQ(map.count, 2u);
  EXPECT_EQ(map.bindings[1].cc, 2);
}

TEST(CcMapRead, KeepsTheFirst64UsableBindings) {
  std::string text = "[";
  // Writes 65 usable bindings with cc 0 to 64. The last one finds no slot and is dropped while the
  // parse still succeeds, so slot 63 holds cc 63.
  for (int i = 0; i < 65; ++i)
    text += std::string(i ? "," : "") + "{\"cc\":" + std::to_string(i) + ",\"path\":\"mix.wet\"}";
  text += "]";
  tarnu::CcMap map;
  ASSERT_TRUE(parse(text, map));
  ASSERT_EQ(map.count, 64u);
  EXPECT_EQ(map.bindings[63].cc, 63);
}

TEST(CcMapRead, BindingMembers) {
  // A cc is rounded and clamped to 0 to 127: 73.5 gives 74, -3 gives 0, and 1e999 gives 127. A
  // written channel is clamped to 1 to 16, so an explicit 0 becomes 1, while a missing, NaN or
  // non-number channel stays 0. A binding needs both a numeric cc and a known path to be kept.
  const struct {
    const char* element;
    bool kept;
    int cc;
    int channel;
  } cases[] = {
      {R"({"path":"mix.wet"})", false, 0, 0},            // no cc
      {R"({"cc":5,"path":"mix.wetter"})", false, 0, 0},  // path names no parameter
      {R"({"cc":"5","path":"mix.wet"})", false, 0, 0},   // a string cc is skipped
      {R"({"cc":5})", false, 0, 0},
      {R"({"cc":200.4,"path":"mix.wet"})", true, 127, 0},
      {R"({"cc":-3,"path":"mix.wet"})", true, 0, 0},
      {R"({"cc":73.5,"path":"mix.wet"})", true, 74, 0},
      {R"({"cc":nan,"path":"mix.wet"})", true, 0, 0},
      {R"({"cc":1e999,"path":"mix.wet"})", true, 127, 0},
      {R"({"cc":9,"path":"mix.wet","channel":0})", true, 9, 1},
      {R"({"cc":9,"path":"mix.wet","channel":17})", true, 9, 16},
      {R"({"cc":9,"path":"mix.wet","channel":-nan})", true, 9, 0},
      {R"({"cc":9,"path":"mix.wet","channel":"2"})", true, 9, 0},
      {R"({"cc":9,"path":"mix.wet","path":"nope"})", true, 9,
       0},  // an unknown later path keeps the earlier
      {R"({"cc":9,"cc":[1],"path":"mix.wet"})", true, 9, 0},
      {R"({"cc":9,"path":"mix.wet","extra":{"deep":[1,2]}})", true, 9, 0},
  };
  for (const auto& c : cases) {
    tarnu::CcMap map;
    // Each element is followed by a number, a string and an empty object. None of them may fail
    // the array or take a slot, so the count depends on the tested element alone.
    ASSERT_TRUE(parse(std::string("[") + c.element + ",7,\"s\",{}]", map)) << c.element;
    ASSERT_EQ(map.count, c.kept ? 1u : 0u) << c.element;
    // A dropped element leaves slot 0 at its defaults, so there is nothing further to compare.
    if (!c.kept) continue;
    EXPECT_EQ(map.bindings[0].cc, c.cc) << c.element;
    EXPECT_EQ(map.bindings[0].channel, c.channel) << c.element;
  }
}

TEST(CcMapRead, WordsAndFlags) {
  tarnu::CcMap map;
  // An unknown word such as "cubic", or "Pickup" with a capital, leaves the default 0. A numeric
  // "enabled" is ignored: 0 does not switch the first binding off, and the later 1 does not undo
  // false in the second.
  ASSERT_TRUE(parse(
      R"([{"cc":1,"path":"mix.wet","curve":"cubic","valueMode":"toggle","takeover":"scaled","enabled":0},
                        {"cc":2,"path":"mix.wet","curve":"s-curve","takeover":"Pickup","enabled":false,"enabled":1}])",
      map));
  ASSERT_EQ(map.count, 2u);
  EXPECT_EQ(map.bindings[0].curve, 0);
  // The words are stored as small integers, here 4 for "toggle" and 2 for "scaled". The writer's
  // golden text depends on the same numbering.
  EXPECT_EQ(map.bindings[0].valueMode, 4);
  EXPECT_EQ(map.bindings[0].takeover, 2);
  EXPECT_TRUE(map.bindings[0].enabled);
  EXPECT_EQ(map.bindings[1].curve, 3);
  EXPECT_EQ(map.bindings[1].takeover, 0);
  EXPECT_FALSE(map.bindings[1].enabled);
}

TEST(CcMapRead, FailingDocuments) {
  // The word members and "path" must be strings: any other kind fails the document, whereas an
  // unknown word is tolerated and a string "cc" just drops its binding. Broken syntax, trailing
  // text and blank input fail too.
  const char* texts[] = {
      R"([{"cc":1,"path":"mix.wet","curve":5}])",
      R"([{"cc":1,"path":5}])",
      R"([{"cc":1,"path":"mix.wet","valueMode":true}])",
      R"([{"cc":1,"path":"mix.wet","takeover":null}])",
      R"([{"cc":1,"path":"mix.wet"},])",
      R"({"bindings":[]} x)",
      R"({"bindings":[{"cc":-}]})",
      R"("bindings")",
      "",
      "   ",
      "[",
  };
  for (const char* text : texts) {
    tarnu::CcMap map;
    EXPECT_FALSE(parse(text, map)) << text;
  }
}

// A map that uses every member; the golden text fixes member order and number forms.
tarnu::CcMap fullMap() {
  // Slot 0 keeps the defaults, which the writer can leave out. Slot 1 sets every member, with
  // negative limits. Slot 2 uses index 0 and cc 0, which must not be taken for unset, and has a
  // maximum alone. Slot 3 has a minimum alone and the highest cc.
  tarnu::CcMap map;
  map.count = 4;
  map.bindings[0].paramIndex = 13;
  map.bindings[0].cc = 74;
  tarnu::CcBinding& b = map.bindings[1];
  b.paramIndex = 22;
  b.cc = 7;
  b.channel = 16;
  b.hasMin = true;
  b.min = -48;
  b.hasMax = true;
  b.max = -0.5;
  b.curve = 3;
  b.valueMode = 3;
  b.takeover = 1;
  b.enabled = false;
  map.bindings[2].paramIndex = 0;
  map.bindings[2].cc = 0;
  map.bindings[2].curve = 1;
  map.bindings[2].valueMode = 1;
  map.bindings[2].takeover = 2;
  map.bindings[2].hasMax = true;
  map.bindings[2].max = 100000;
  map.bindings[3].paramIndex = 24;
  map.bindings[3].cc = 127;
  map.bindings[3].channel = 1;
  map.bindings[3].curve = 2;
  map.bindings[3].valueMode = 2;
  map.bindings[3].hasMin = true;
  map.bindings[3].min = 0.001;
  return map;
}

TEST(CcMapWrite, MatchesGoldenTextAndReadsBack) {
  const tarnu::CcMap map = fullMap();
  const std::string text = written(map);
  // The comparison is byte for byte, so a change in member order, spacing or number form shows up
  // here even when the text would still read back correctly.
  EXPECT_EQ(text, tarnu_test::readDocumentFixture("cc_map_full.json"));
  tarnu::CcMap back;
  ASSERT_TRUE(parse(text, back));
  // Must hold before the loop, which takes its bound from the original map.
  ASSERT_EQ(back.count, map.count);
  for (uint32_t i = 0; i < map.count; ++i) expectSameBinding(back.bindings[i], map.bindings[i]);
}

TEST(CcMapWrite, EmptyMapAndChangedMessage) {
  tarnu::CcMap map;
  EXPECT_EQ(written(map), R"({"version":1,"bindings":[]})");
  map.count = 1;
  map.bindings[0].paramIndex = 13;
  map.bindings[0].cc = 74;
  std::string s;
  // The changed message wraps the same map text that writeCcMapJson produces and adds a type, so a
  // receiver can read its "map" member by the usual rules.
  tarnu::writeCcMapChangedJson(s, map);
  EXPECT_EQ(
      s,
      R"({"type":"tarnu.ccMapChanged","map":{"version":1,"bindings":[{"cc":74,"path":"mix.wet"}]}})");
}

TEST(CcMapWrite, LeavesOutSlotsWithoutAParameterAndStaysWithinTheMap) {
  tarnu::CcMap map;
  map.count = 2;
  // Index 30 names no parameter, so this slot has no path to write. Being first, it also checks
  // that the binding after it gets no leading comma.
  map.bindings[0].paramIndex = 30;
  map.bindings[1].paramIndex = 3;
  map.bindings[1].cc = 5;
  EXPECT_EQ(written(map), R"({"version":1,"bindings":[{"cc":5,"path":"bounce.feedback"}]})");
  // A negative index is left out in the same way, which leaves an empty array and not a missing
  // one.
  map.bindings[1].paramIndex = -1;
  EXPECT_EQ(written(map), R"({"version":1,"bindings":[]})");

  // A count beyond the slots (a record from outside) is read as the 64 slots there are.
  tarnu::CcMap full;
  // Fills every slot with a valid index, so no binding is lost for want of a path and the count
  // read back can reach 64.
  for (auto& b : full.bindings) b.paramIndex = 12;
  full.count = 1000;
  tarnu::CcMap back;
  ASSERT_TRUE(parse(written(full), back));
  EXPECT_EQ(back.count, 64u);
}

TEST(CcMapWrite, NanMinimumReadsBackAsNone) {
  tarnu::CcMap map;
  map.count = 1;
  map.bindings[0].paramIndex = 13;
  map.bindings[0].hasMin = true;
  // JSON has no NaN, so the writer puts null in its place. On reading, null is not a number and
  // leaves hasMin unset, so the binding survives and falls back to the parameter's own minimum.
  map.bindings[0].min = NAN;
  const std::string text = written(map);
  EXPECT_EQ(text, R"({"version":1,"bindings":[{"cc":0,"path":"mix.wet","min":null}]})");
  tarnu::CcMap back;
  ASSERT_TRUE(parse(text, back));
  ASSERT_EQ(back.count, 1u);
  EXPECT_FALSE(back.bindings[0].hasMin);
}

}  // namespace
