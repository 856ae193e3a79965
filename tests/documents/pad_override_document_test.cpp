// Pad-override map: accepted values per field, which pads are kept, limits, and the written form.
#include "documents/pad_overrides.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "fixture.h"

namespace {

// Reads from an explicit length into set. Several tests reuse a set across calls to see what a
// later parse does to it.
bool parse(const std::string& text, tarnu::SamplerPadOverrides& set) {
  return tarnu::parseSamplerPadOverridesJson(text.data(), text.size(), set);
}

// Starts from an empty string, so the result is the writer's output alone.
std::string written(const tarnu::SamplerPadOverrides& set) {
  std::string s;
  tarnu::writeSamplerPadOverridesJson(s, set);
  return s;
}

TEST(PadOverrideRead, AcceptedValuesPerField) {
  // Both ends of a range are accepted: transpose takes 24 but not 25, and release takes 0.001 but
  // not 0.0005. Transpose, reverse and the group fields also refuse fractions. Keys match by exact
  // case, and values that are not numbers are ignored. Hexadecimal 0x8 reads as 8.
  const struct {
    const char* key;
    const char* value;
    // The bit is the field's position in the record's mask, which tells a value that was given
    // from a default.
    int bit;  // -1: not accepted
  } cases[] = {
      {"transpose", "2.5", -1},
      {"transpose", "24", 0},
      {"transpose", "25", -1},
      {"transpose", "-24", 0},
      {"fineTune", "-100", 1},
      {"fineTune", "100.5", -1},
      {"gain", "4", 2},
      {"gain", "nan", -1},
      {"gain", "1e999", -1},
      {"gain", "-0.01", -1},
      {"pan", "-1", 3},
      {"start", "0", 4},
      {"end", "1.01", -1},
      {"attack", "2", 6},
      {"release", "0.0005", -1},
      {"release", "0.001", 7},
      {"filterHz", "20", 8},
      {"filterHz", "20001", -1},
      {"resonance", "0.09", -1},
      {"resonance", "18", 9},
      {"reverse", "0.5", -1},
      {"reverse", "1", 10},
      {"muted", "1", 11},
      {"muted", "0", 11},
      {"chokeGroup", "8", 12},
      {"chokeGroup", "1.5", -1},
      {"roundRobinGroup", "9", -1},
      {"roundRobinGroup", "0x8", 13},
      {"velocitySensitivity", "1.0", 14},
      {"Gain", "1", -1},
      {"gain", "\"1\"", -1},
      {"muted", "true", -1},
      {"gain", "[1]", -1},
  };
  for (const auto& c : cases) {
    const std::string text = std::string("{\"pad\":{\"") + c.key + "\":" + c.value + "}}";
    tarnu::SamplerPadOverrides set;
    // A refused value does not fail the document. The pad is then left with no accepted field and
    // is not stored, so the set is empty.
    ASSERT_TRUE(parse(text, set)) << text;
    if (c.bit < 0) {
      EXPECT_TRUE(set.entries.empty()) << text;
    } else {
      ASSERT_EQ(set.entries.size(), 1u) << text;
      // Comparing the whole mask also shows that no other field was marked. A "muted" of 0 sets
      // its bit, so an explicit off differs from a missing member.
      EXPECT_EQ(set.entries[0].mask, 1u << c.bit) << text;
    }
  }
}

TEST(PadOverrideRead, RejectedValueKeepsAnEarlierAcceptedOne) {
  tarnu::SamplerPadOverrides set;
  // The gain of 9 is above the limit of 4 and leaves the earlier 2 in place. The pan is a string,
  // so it keeps its default and its bit stays clear.
  ASSERT_TRUE(parse(R"({"a":{"gain":2,"gain":9,"pan":"left"}})", set));
  ASSERT_EQ(set.entries.size(), 1u);
  EXPECT_EQ(set.entries[0].gain, 2);
  EXPECT_EQ(set.entries[0].pan, 0);
  EXPECT_EQ(set.entries[0].mask, 1u << 2);
}

TEST(PadOverrideRead, WhichPadsAreKept) {
  // 160 characters is the longest id that is kept; one more drops the pad.
  const std::string id160(160, 'k'), id161(161, 'k');
  tarnu::SamplerPadOverrides set;
  // Of the six members one survives. The others have an unknown field, a value out of range, an
  // array for an object, an id that is too long, or an empty id.
  ASSERT_TRUE(parse("{\"other\":{\"colour\":3},\"range\":{\"gain\":5},\"notObject\":[1],\"" +
                        id161 + "\":{\"gain\":1},\"" + id160 +
                        "\":{\"gain\":1},\"\":{\"pan\":0.5}}",
                    set));
  ASSERT_EQ(set.entries.size(), 1u);  // the empty id is dropped, since no document could save it
  EXPECT_EQ(set.entries[0].padId, id160);
  EXPECT_EQ(written(set), "{\"" + id160 + "\":{\"gain\":1}}");
}

TEST(PadOverrideRead, RepeatedIdReplacesInPlace) {
  tarnu::SamplerPadOverrides set;
  // The second "a" keeps the first one's position, so the order of the entries is still a, b. Its
  // mask holds just the attack bit, 1 << 6.
  ASSERT_TRUE(parse(R"({"a":{"gain":2,"pan":1},"b":{"muted":1},"a":{"attack":0.5}})", set));
  ASSERT_EQ(set.entries.size(), 2u);
  EXPECT_EQ(set.entries[0].padId, "a");
  EXPECT_EQ(set.entries[0].mask, 1u << 6);
  EXPECT_EQ(set.entries[0].gain,
            1);  // back to its default: the second object replaces the whole record
  EXPECT_EQ(set.entries[1].padId, "b");
}

// Builds n pads with distinct ids, p0 upwards, each with one valid gain, so that all of them count
// as usable.
std::string padsText(int n) {
  std::string text = "{";
  for (int i = 0; i < n; ++i)
    text += std::string(i ? "," : "") + "\"p" + std::to_string(i) + "\":{\"gain\":1}";
  return text + "}";
}

TEST(PadOverrideRead, MemberLimit) {
  tarnu::SamplerPadOverrides set;
  ASSERT_TRUE(parse(padsText(256), set));
  EXPECT_EQ(set.entries.size(), 256u);
  // One member above the limit empties the set, including the 256 pads from the call before, yet
  // the parse reports success. The entries are not cut to the first 256.
  ASSERT_TRUE(parse(padsText(257), set));
  EXPECT_TRUE(set.entries.empty());
}

TEST(PadOverrideRead, FailureLeavesTheSetAsItWas) {
  tarnu::SamplerPadOverrides set;
  ASSERT_TRUE(parse(R"({"kept":{"gain":3}})", set));
  // These texts fail in different places, some after a usable pad has already been read. Nothing
  // from them may reach the set, so the earlier pad must remain.
  for (const char* text : {"", "[]", R"({"a":{"gain":1}} x)", R"({"a":{"gain":1})",
                           R"({"a":{"gain":-}})", R"({"a":{"gain":1,}})",
                           "{\"a\":"
                           "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]}"}) {
    EXPECT_FALSE(parse(text, set)) << text;
    ASSERT_EQ(set.entries.size(), 1u) << text;
    EXPECT_EQ(set.entries[0].padId, "kept");
  }
}

TEST(PadOverrideWrite, MatchesGoldenTextAndReadsBack) {
  tarnu::SamplerPadOverrides set;
  tarnu::SamplerPadOverride all;
  // The quotes in the id have to be escaped on writing and restored on reading.
  all.padId = "kick \"A\"";
  // 0x7FFF sets bits 0 to 14, one for each of the fifteen fields assigned below.
  all.mask = 0x7FFF;
  all.transpose = -12;
  all.fineTune = 12.5;
  all.gain = 0.75;
  all.pan = -0.25;
  all.start = 0.1;
  all.end = 0.9;
  all.attack = 0.002;
  all.release = 0.5;
  all.filterHz = 8000;
  all.resonance = 1.5;
  all.reverse = 1;
  all.muted = 0;
  all.chokeGroup = 2;
  all.roundRobinGroup = 3;
  all.velocitySensitivity = 0.0001;
  set.entries.push_back(all);
  tarnu::SamplerPadOverride two;
  two.padId = "snare";
  // Bits 2 and 8 stand for gain and filterHz; the fields without a bit are not written.
  two.mask = (1u << 2) | (1u << 8);
  two.gain = 2;
  two.filterHz = 100000;  // out of range, but the writer writes what it holds
  set.entries.push_back(two);
  // This entry has a field but no id, and the next one has an id but no field. Neither is written,
  // so two of the four entries come back.
  tarnu::SamplerPadOverride noId;
  noId.mask = 1;
  set.entries.push_back(noId);
  tarnu::SamplerPadOverride noMask;
  noMask.padId = "empty";
  set.entries.push_back(noMask);

  const std::string text = written(set);
  EXPECT_EQ(text, tarnu_test::readDocumentFixture("pad_overrides.json"));

  // Brought back into range before the round trip, since the reader would refuse 100000 and the
  // two texts would differ.
  set.entries[1].filterHz = 20000;
  tarnu::SamplerPadOverrides back;
  ASSERT_TRUE(parse(written(set), back));
  ASSERT_EQ(back.entries.size(), 2u);
  // Comparing the written texts covers every marked field at once.
  EXPECT_EQ(written(back), written(set));
  EXPECT_EQ(back.entries[0].padId, all.padId);
  EXPECT_EQ(back.entries[0].velocitySensitivity, all.velocitySensitivity);
}

TEST(PadOverrideWrite, EmptySetAndNonFiniteValues) {
  tarnu::SamplerPadOverrides set;
  EXPECT_EQ(written(set), "{}");
  tarnu::SamplerPadOverride pad;
  pad.padId = "x";
  // Bit 3 marks pan, so the field is written even though its value has no JSON number form.
  pad.mask = 1u << 3;
  pad.pan = NAN;
  set.entries.push_back(pad);
  EXPECT_EQ(written(set), R"({"x":{"pan":null}})");
}

}  // namespace
