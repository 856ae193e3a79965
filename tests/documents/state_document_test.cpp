// State document: golden texts of the processor's states, every member the reader accepts, and
// failures.
#include "documents/state_document.h"

#include "documents/cc_map_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "fixture.h"

namespace {

// The 25 default plain values, in parameter order ("sync.bpm" first).
const double kDefaults[25] = {120, 5, 11,  0.5, 1, 1,    220, 6000, 0.4, 0.2, 1, 0.15, 1,
                              0.5, 0, 0.9, 0,   0, 0.35, 0,   0.3,  0,   -24, 4, 6};

// The size is passed next to the pointer, so the empty text reaches the reader as size 0. The
// chunk is filled in place and isn't reset here: a test that parses twice into one chunk also sees
// what the first call left.
bool parse(const std::string& text, tarnu::StateChunk& chunk) {
  return tarnu::parseStateJson(text.data(), text.size(), chunk);
}

// Null pointers, zero codes and variation 16 leave only the parameters and the variation to find
// when the text is read back.
TEST(StateWrite, DefaultProcessorStateMatchesGoldenText) {
  const std::string text =
      tarnu::writeStateJson(kDefaults, 16, nullptr, 0, 0, nullptr, nullptr, nullptr);
  // The whole text is compared, so a change in member order, spacing or number format fails here
  // even when it still parses to the same values.
  EXPECT_EQ(text, tarnu_test::readDocumentFixture("state_default.json"));
  tarnu::StateChunk chunk;
  ASSERT_TRUE(parse(text, chunk));
  for (int i = 0; i < 25; ++i) {
    EXPECT_TRUE(chunk.paramSet[i]);
    // Exact equality on doubles: the writer must print enough digits for values such as 0.35 to
    // come back bit for bit.
    EXPECT_EQ(chunk.params[i], kDefaults[i]) << i;
  }
  EXPECT_EQ(chunk.variation, 16);
  EXPECT_FALSE(chunk.hasCcMap);
  EXPECT_FALSE(chunk.hasSampler);
}

// Input with every optional part present, for the test that writes all members. Its authored
// pointer aims at its own byte array, so a copy would still point into the object it was copied
// from; build it and use it in place.
struct FullState {
  double values[25];
  tarnu::CcMap map;
  tarnu::SamplerPadOverrides pads;
  tarnu::BankStateRefOut bank;
  // The bytes include a zero and one with the top bit set, so neither string ends nor signed
  // characters may upset the encoding. Four bytes also don't fill whole groups of three: in
  // standard Base64 they are AAEC/w==, with padding.
  uint8_t bytes[4] = {0, 1, 2, 255};
  tarnu::AuthoredStateOut authored;

  FullState() {
    for (int i = 0; i < 25; ++i) values[i] = kDefaults[i];
    // Four values move away from the defaults, so a writer or reader that fell back to the
    // defaults for them would be caught.
    values[0] = 97;
    values[8] = 0.05;
    values[13] = 0.7;
    values[22] = -60;
    map.count = 1;
    // Index 13 is "mix.wet" in parameter order.
    map.bindings[0].paramIndex = 13;
    map.bindings[0].cc = 74;
    map.bindings[0].channel = 2;
    tarnu::SamplerPadOverride pad;
    pad.padId = "pad-1";
    // The mask says which fields the pad overrides: two bits for the two fields set below. It is
    // compared after reading too, so a field that is read without its bit fails the test.
    pad.mask = (1u << 0) | (1u << 11);
    pad.transpose = 7;
    pad.muted = 1;
    pads.entries.push_back(pad);
    bank.id = "tarnu.drums";
    bank.bankVersion = "1.2.0";
    bank.sha256 = "ab01";
    bank.source = "user-folder";
    bank.presetId = "tight";
    bank.instrument = "kit";
    bank.locator = "/banks/drums";
    authored.data = bytes;
    authored.size = sizeof bytes;
    authored.version = 2;
  }

  // Fills every argument that the default test leaves null or zero. The writer gets pointers to
  // members, so they are valid for the length of the call.
  std::string write() const {
    return tarnu::writeStateJson(values, 3, &map, tarnu::SAMPLER_ASSET_MOVED_IN_MEMORY,
                                 tarnu::SAMPLER_ZONE_STEREO_MULTI_MIC, &bank, &pads, &authored);
  }
};

TEST(StateWrite, EveryMemberMatchesGoldenTextAndReadsBack) {
  const FullState in;
  const std::string text = in.write();
  EXPECT_EQ(text, tarnu_test::readDocumentFixture("state_full.json"));

  tarnu::StateChunk chunk;
  ASSERT_TRUE(parse(text, chunk));
  for (int i = 0; i < 25; ++i) EXPECT_EQ(chunk.params[i], in.values[i]) << i;
  EXPECT_EQ(chunk.variation, 3);
  ASSERT_TRUE(chunk.hasCcMap);
  ASSERT_EQ(chunk.ccMap.count, 1u);
  EXPECT_EQ(chunk.ccMap.bindings[0].channel, 2);
  EXPECT_TRUE(chunk.hasSamplerAssetFault);
  EXPECT_EQ(chunk.samplerAssetFault, tarnu::SAMPLER_ASSET_MOVED_IN_MEMORY);
  EXPECT_TRUE(chunk.hasSamplerZoneProgram);
  EXPECT_EQ(chunk.samplerZoneProgram, tarnu::SAMPLER_ZONE_STEREO_MULTI_MIC);
  ASSERT_TRUE(chunk.hasSampler);
  // Stops the test when the count is wrong, because the next lines index the first entry.
  ASSERT_EQ(chunk.pads.entries.size(), 1u);
  EXPECT_EQ(chunk.pads.entries[0].transpose, 7);
  EXPECT_EQ(chunk.pads.entries[0].mask, in.pads.entries[0].mask);
  ASSERT_TRUE(chunk.bank.present);
  EXPECT_STREQ(chunk.bank.id, "tarnu.drums");
  EXPECT_STREQ(chunk.bank.bankVersion, "1.2.0");
  EXPECT_STREQ(chunk.bank.sha256, "ab01");
  EXPECT_STREQ(chunk.bank.source, "user-folder");
  EXPECT_STREQ(chunk.bank.presetId, "tight");
  EXPECT_STREQ(chunk.bank.instrument, "kit");
  EXPECT_STREQ(chunk.bank.locator, "/banks/drums");
  EXPECT_TRUE(chunk.bank.hasLocator);
  EXPECT_TRUE(chunk.bank.hasPresetId);
  ASSERT_TRUE(chunk.hasAuthoredState);
  EXPECT_EQ(chunk.authoredVersion, 2);
  EXPECT_EQ(chunk.authoredBytes, std::vector<uint8_t>(in.bytes, in.bytes + 4));
  // 77 is a marker: a lookup that finds no bank must return its code and leave the caller's index
  // as it was.
  uint32_t index = 77;
  EXPECT_EQ(tarnu::resolveBankStateRef(chunk, index), tarnu::BANK_RECALL_NOT_AVAILABLE);
  EXPECT_EQ(index, 77u);
}

// Every byte a writer takes reads back the same: every control character (escaped short or as
// \u00XX), quotes and backslashes, and UTF-8 text passed through as it is.
TEST(StateWrite, TextsWithControlCharactersAndNonAsciiReadBackTheSame) {
  std::string controls;
  // Runs from 1 to 31, so 31 characters in one id. Byte 0 stays out of this test: the bank's texts
  // are compared as C strings, which would end there.
  for (char c = 1; c < 0x20; ++c) controls += c;
  // The third id holds UTF-8 sequences of two, three and four bytes. The last is 0x7f, which lies
  // above the control range below 0x20 and must survive as well.
  const std::string ids[] = {controls, "kick \"1\" \\ snare",
                             "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\xa5\x81", "\x7f"};
  tarnu::SamplerPadOverrides pads;
  for (const std::string& id : ids) {
    tarnu::SamplerPadOverride pad;
    pad.padId = id;
    pad.mask = 1u << 2;  // gain
    pad.gain = 0.5;
    pads.entries.push_back(pad);
  }
  // A hex escape takes in every hex digit after it, so the letter or space that follows each one
  // matters: "\xa9t" ends at the t, while an a to f there would change the byte.
  const std::string name = "Drums \x01 \xc3\xa9t\xc3\xa9\t\"live\"";
  tarnu::BankStateRefOut bank;
  // The name is a local that outlives both writer calls below, so the pointer taken here stays
  // valid for them.
  bank.id = name.c_str();
  bank.presetId = "\x1f\xe6\x97\xa5";
  bank.instrument = "kit\n2";
  bank.locator = "/banks/\xc3\xa9\x02";
  const std::string text =
      tarnu::writeStateJson(kDefaults, 16, nullptr, 0, 0, &bank, &pads, nullptr);

  tarnu::StateChunk chunk;
  ASSERT_TRUE(parse(text, chunk)) << text;
  ASSERT_EQ(chunk.pads.entries.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(chunk.pads.entries[i].padId, ids[i]) << i;
  EXPECT_EQ(std::string(chunk.bank.id), name);
  EXPECT_STREQ(chunk.bank.presetId, bank.presetId);
  EXPECT_STREQ(chunk.bank.instrument, bank.instrument);
  EXPECT_STREQ(chunk.bank.locator, bank.locator);
  // And what reads back writes the same text again.
  EXPECT_EQ(tarnu::writeStateJson(kDefaults, 16, nullptr, 0, 0, &bank, &chunk.pads, nullptr), text);
}

// Covers what the writer leaves out and what it replaces by a fallback name. Variation -1 means
// none and writes no member, while 0 is a real variation and is written.
TEST(StateWrite, OptionalMembersAndNameFallbacks) {
  tarnu::SamplerPadOverrides emptyPads;
  tarnu::BankStateRefOut noSource;
  noSource.id = "b";
  noSource.source = "";
  std::string text =
      tarnu::writeStateJson(kDefaults, -1, nullptr, 0x53410009, 8, &noSource, &emptyPads, nullptr);
  // The parameters form a flat object, so the first "}," is its end. Adding 1 skips the brace and
  // keeps the comma, which leaves everything written after the parameters. That tail has no
  // "sampler" although an empty pad set was passed, codes without a name become "none" and
  // "legacy-single-zone", and an empty source becomes "embedded".
  const std::string tail = text.substr(text.find("},") + 1);
  EXPECT_EQ(tail,
            R"(,"samplerAssetFault":"none","samplerZoneAbi":"tarnu-quadrel-sampler/zone-layer/v1",)"
            R"("samplerZoneVersion":1,"samplerZoneProgram":"legacy-single-zone",)"
            R"("bank":{"version":1,"id":"b","source":"embedded"}})");

  // A bank without an id and authored bytes with a null pointer are left out whole, even though
  // the size says 4.
  tarnu::BankStateRefOut noId;
  tarnu::AuthoredStateOut noBytes;
  noBytes.data = nullptr;
  noBytes.size = 4;
  text = tarnu::writeStateJson(kDefaults, -1, nullptr, 0, 0, &noId, nullptr, &noBytes);
  EXPECT_EQ(text.find("bank"), std::string::npos);
  EXPECT_EQ(text.find("authoredState"), std::string::npos);
  EXPECT_EQ(text.find("variation"), std::string::npos);

  double odd[25];
  for (int i = 0; i < 25; ++i) odd[i] = kDefaults[i];
  // JSON has no number for NaN or infinity, so both become null. The reader leaves a parameter
  // given as null unset, so such a value doesn't come back.
  odd[3] = NAN;
  odd[4] = -INFINITY;
  text = tarnu::writeStateJson(odd, 0, nullptr, 0, 0, nullptr, nullptr, nullptr);
  EXPECT_NE(text.find(R"("bounce.feedback":null,"bounce.cross":null)"), std::string::npos);
  EXPECT_NE(text.find(R"(,"variation":0})"), std::string::npos);
}

TEST(StateRead, EmptyObjectSetsNothing) {
  tarnu::StateChunk chunk;
  ASSERT_TRUE(parse(" \r\n\t{ } \n", chunk));
  for (bool set : chunk.paramSet) EXPECT_FALSE(set);
  // -1 is the reader's mark for "no variation given", the same value that makes the writer omit
  // the member.
  EXPECT_EQ(chunk.variation, -1);
}

TEST(StateRead, ParameterValues) {
  tarnu::StateChunk chunk;
  ASSERT_TRUE(
      parse(R"({"params":{"mix.wet":true,"mix.dry":false,"sync.bpm":"120","tone.low":nan,)"
            R"("tone.high":1e999,"mix.duck":null,"space.width":[1],"nobody":5,"comp.ratio":-3},)"
            R"("params":{"comp.ratio":2.5}})",
            chunk));
  // Booleans count as numbers: true gives 1 and false gives 0, and both mark the parameter as set.
  EXPECT_EQ(chunk.params[13], 1.0);
  EXPECT_EQ(chunk.params[12], 0.0);
  EXPECT_TRUE(chunk.paramSet[12]);
  // A number inside quotes is not converted; the parameter is skipped and the document still
  // parses.
  EXPECT_FALSE(chunk.paramSet[0]);
  // The bare word nan is accepted, and 1e999 is too large for a double and becomes infinity. The
  // reader stores both unchanged, so code that uses these values can meet them.
  EXPECT_TRUE(std::isnan(chunk.params[6]));
  EXPECT_TRUE(std::isinf(chunk.params[7]));
  // Null and an array are skipped like the quoted number, and the unknown name "nobody" does no
  // harm either.
  EXPECT_FALSE(chunk.paramSet[14]);
  EXPECT_FALSE(chunk.paramSet[10]);
  EXPECT_EQ(chunk.params[23], 2.5);  // a second "params" overrides key by key
}

// Fractions are cut towards zero (2.9 gives 2, -0.5 gives 0), values beyond 32 bits stop at the
// nearest limit, and nan gives 0. The lowest limit is spelled -2147483647 - 1 because 2147483648
// doesn't fit an int.
TEST(StateRead, Variation) {
  const struct {
    const char* value;
    int32_t variation;
  } cases[] = {{"2.9", 2}, {"-0.5", 0}, {"1e12", 2147483647}, {"-1e12", -2147483647 - 1},
               {"nan", 0}, {"-7", -7}};
  for (const auto& c : cases) {
    tarnu::StateChunk chunk;
    ASSERT_TRUE(parse(std::string(R"({"variation":)") + c.value + "}", chunk)) << c.value;
    EXPECT_EQ(chunk.variation, c.variation) << c.value;
  }
  tarnu::StateChunk last;
  ASSERT_TRUE(parse(R"({"variation":1,"variation":4})", last));
  EXPECT_EQ(last.variation, 4);
}

// Marks the line between failing and skipping: broken syntax fails, and so does a wrong type for
// members such as "params", "variation" or a sampler's "v", while a wrong type for "bank" or
// "ccMap" is passed over in other tests. One text ends right after a backslash, where the reader
// must stop at the given size. Only the result is checked, not what a failed parse leaves in the
// chunk.
TEST(StateRead, FailingDocuments) {
  const char* texts[] = {
      "",
      "[]",
      "{} x",
      R"({"params":[]})",
      R"({"params":{"mix.wet":tru}})",
      R"({"params":{"mix.wet":fals}})",
      R"({"params":{"mix.wet":trueish}})",
      R"({"variation":"2"})",
      R"({"variation":null})",
      R"({"sampler":{"v":"1"}})",
      R"({"sampler":{"v":1,"pads":{"a":{"gain":}}}})",
      R"({"samplerAssetFault":3})",
      R"({"samplerZoneProgram":null})",
      R"({"ccMap":{"bindings":[{"cc":1,"path":7}]}})",
      R"({"authoredState":{"v":"x"}})",
      R"({"bank":{"id":"a\)",
      R"({"params":{})",
  };
  for (const char* text : texts) {
    tarnu::StateChunk chunk;
    EXPECT_FALSE(parse(text, chunk)) << text;
  }
}

// The pads are taken only when "v" is 1 and "pads" is an object, in either order and with unknown
// members beside them. Anything else in this table is ignored without failing the document.
TEST(StateRead, SamplerMember) {
  const struct {
    const char* sampler;
    bool taken;
  } cases[] = {
      {R"({"v":1})", false},
      {R"({"v":2,"pads":{"a":{"gain":1}}})", false},
      {R"({"pads":{"a":{"gain":1}}})", false},
      {R"({"v":1,"pads":{"a":{"gain":1}}})", true},
      {R"({"pads":{"a":{"gain":1}},"v":1,"extra":[{}]})", true},
      {R"({"v":1,"pads":"a"})", false},
      {R"("sampler")", false},
  };
  for (const auto& c : cases) {
    tarnu::StateChunk chunk;
    ASSERT_TRUE(parse(std::string(R"({"sampler":)") + c.sampler + "}", chunk)) << c.sampler;
    EXPECT_EQ(chunk.hasSampler, c.taken) << c.sampler;
    EXPECT_EQ(chunk.pads.entries.size(), c.taken ? 1u : 0u) << c.sampler;
  }
  // Two "pads" in one "sampler" merge; a later "sampler" member replaces the set.
  tarnu::StateChunk chunk;
  ASSERT_TRUE(
      parse(R"({"sampler":{"v":1,"pads":{"a":{"gain":1}},"pads":{"b":{"gain":2}}}})", chunk));
  EXPECT_EQ(chunk.pads.entries.size(), 2u);
  // Parsed into the same chunk on purpose: "a" and "b" from the call before must be gone, so the
  // set is replaced across calls too.
  ASSERT_TRUE(parse(R"({"sampler":{"v":1,"pads":{"c":{"gain":3}}}})", chunk));
  ASSERT_EQ(chunk.pads.entries.size(), 1u);
  EXPECT_EQ(chunk.pads.entries[0].padId, "c");
}

// The map may come as a bare array or as an object with "bindings". Here the second form replaces
// the first, leaving one binding with controller 3.
TEST(StateRead, RepeatedCcMapReplacesButKeepsItsFlag) {
  tarnu::StateChunk chunk;
  ASSERT_TRUE(parse(
      R"({"ccMap":[{"cc":1,"path":"mix.wet"},{"cc":2,"path":"mix.wet"}],"ccMap":{"bindings":[{"cc":3,"path":"mix.dry"}]}})",
      chunk));
  ASSERT_EQ(chunk.ccMap.count, 1u);
  EXPECT_EQ(chunk.ccMap.bindings[0].cc, 3);
  // Neither value holds bindings, so the map ends up empty, yet the flag already set by the first
  // parse stays true: an empty map still counts as given.
  ASSERT_TRUE(parse(R"({"ccMap":{},"ccMap":"none"})", chunk));
  EXPECT_EQ(chunk.ccMap.count, 0u);
  EXPECT_TRUE(chunk.hasCcMap);
}

TEST(StateRead, AssetFaultAndZoneProgramNames) {
  tarnu::StateChunk chunk;
  ASSERT_TRUE(parse(R"({"samplerAssetFault":"moved-in-memory-asset"})", chunk));
  EXPECT_EQ(chunk.samplerAssetFault, 0x53410003u);
  ASSERT_TRUE(
      parse(R"({"samplerAssetFault":"moved-in-memory-asset","samplerAssetFault":"none"})", chunk));
  // "none" is more than a missing name: it takes back the earlier fault, both the code and the
  // flag.
  EXPECT_EQ(chunk.samplerAssetFault, 0u);
  EXPECT_FALSE(chunk.hasSamplerAssetFault);

  tarnu::StateChunk zone;
  ASSERT_TRUE(parse(
      R"({"samplerZoneProgram":"voice-limit-steal","samplerZoneProgram":"other","samplerZoneAbi":5})",
      zone));
  // An unknown program name leaves the earlier 7 in place, unlike "none" for the fault, and a
  // wrong type for "samplerZoneAbi" is ignored.
  EXPECT_EQ(zone.samplerZoneProgram, 7u);
  EXPECT_TRUE(zone.hasSamplerZoneProgram);
  EXPECT_EQ(tarnu::samplerZoneProgramFromName(nullptr), 0u);
  EXPECT_FALSE(tarnu::bankSourceNameKnown(nullptr));
  EXPECT_TRUE(tarnu::bankSourceNameKnown("module-relative"));
}

TEST(StateRead, AuthoredState) {
  tarnu::StateChunk chunk;
  // "QQ=" has three characters where Base64 needs groups of four. The bad bytes drop this member
  // alone, and reading goes on to the variation behind it.
  ASSERT_TRUE(parse(R"({"authoredState":{"v":3,"bytes":"QQ="},"variation":5})", chunk));
  EXPECT_FALSE(chunk.hasAuthoredState);
  EXPECT_EQ(chunk.variation, 5);
  // "QUJD" decodes to the three bytes of "ABC". The second "bytes" has the wrong type and doesn't
  // undo the first, and without a "v" the version is 0.
  ASSERT_TRUE(parse(R"({"authoredState":{"bytes":"QUJD","bytes":7}})", chunk));
  EXPECT_TRUE(chunk.hasAuthoredState);
  EXPECT_EQ(chunk.authoredVersion, 0);
  EXPECT_EQ(chunk.authoredBytes.size(), 3u);

  // One byte over 1 MiB is ignored and keeps what an earlier member gave.
  const std::string big(1048577 / 3 * 4 + 4, 'A');
  ASSERT_TRUE(parse(R"({"authoredState":{"v":9,"bytes":")" + big + "\"}}", chunk));
  EXPECT_EQ(chunk.authoredBytes.size(), 3u);
  // The member is dropped as a whole: its version 9 isn't taken either, so version and bytes still
  // belong together.
  EXPECT_EQ(chunk.authoredVersion, 0);
}

// A bank id may have up to 127 characters. One more drops the whole reference, since a shortened
// id could name another bank, whereas other texts that are too long are just left empty.
TEST(StateRead, BankReference) {
  const std::string id128(128, 'i'), id127(127, 'i');
  tarnu::StateChunk chunk;
  ASSERT_TRUE(parse(R"({"bank":{"id":")" + id128 + R"(","source":"hosted"}})", chunk));
  EXPECT_FALSE(chunk.bank.present);
  uint32_t index = 0;
  // Without a reference there is nothing to recall; a reference that can't be found gives the
  // other code, checked further down.
  EXPECT_EQ(tarnu::resolveBankStateRef(chunk, index), tarnu::BANK_RECALL_NOTHING);

  const std::string long32(32, 'v'), long65(65, 's'), long64(64, 'p'), long1024(1024, 'l');
  tarnu::StateChunk limits;
  ASSERT_TRUE(parse(R"({"bank":{"id":")" + id127 + R"(","bankVersion":")" + long32 +
                        R"(","sha256":")" + long65 + R"(","source":"attic","presetId":")" + long64 +
                        R"(","instrument":")" + long64 + R"(","locator":")" + long1024 +
                        R"(","version":[1]}})",
                    limits));
  EXPECT_TRUE(limits.bank.present);
  EXPECT_EQ(std::strlen(limits.bank.id), 127u);
  EXPECT_STREQ(limits.bank.bankVersion, "");
  EXPECT_STREQ(limits.bank.sha256, "");
  // "attic" is not a known source name, and no earlier reference gave one, so the field stays
  // empty.
  EXPECT_STREQ(limits.bank.source, "");
  EXPECT_STREQ(limits.bank.presetId, "");
  EXPECT_FALSE(limits.bank.hasPresetId);
  EXPECT_STREQ(limits.bank.instrument, "");
  EXPECT_FALSE(limits.bank.hasLocator);
  EXPECT_EQ(tarnu::resolveBankStateRef(limits, index), tarnu::BANK_RECALL_NOT_AVAILABLE);

  // A later reference without a locator or preset keeps the earlier ones; an empty id changes
  // nothing.
  tarnu::StateChunk later;
  ASSERT_TRUE(parse(
      R"({"bank":{"id":"a","locator":"/x","presetId":"p","source":"embedded"},)"
      R"("bank":{"id":"b","locator":"","source":"nowhere"},"bank":{"id":"","sha256":"ff"},"bank":7})",
      later));
  EXPECT_STREQ(later.bank.id, "b");
  EXPECT_STREQ(later.bank.locator, "/x");
  EXPECT_TRUE(later.bank.hasLocator);
  EXPECT_STREQ(later.bank.presetId, "p");
  // The second reference names an unknown source, so the one from the first stays. The result
  // mixes both: id "b" with the locator, preset and source given for "a".
  EXPECT_STREQ(later.bank.source, "embedded");
}

TEST(StateRead, ControllerStateHasNoParameters) {
  // The controller's own state: only "ccMap" and "sampler", built with the same writers.
  tarnu::CcMap map;
  map.count = 1;
  map.bindings[0].paramIndex = 1;
  map.bindings[0].cc = 20;
  tarnu::SamplerPadOverrides pads;
  tarnu::SamplerPadOverride pad;
  pad.padId = "a";
  // 4 is bit 2, the gain, whose value is left at its default.
  pad.mask = 4;
  pads.entries.push_back(pad);
  std::string text = R"({"ccMap":)";
  // Both writers append to the text, so the pieces must be added in document order; the last two
  // braces close "sampler" and the document.
  tarnu::writeCcMapJson(text, map);
  text += R"(,"sampler":{"v":1,"pads":)";
  tarnu::writeSamplerPadOverridesJson(text, pads);
  text += "}}";

  tarnu::StateChunk chunk;
  ASSERT_TRUE(parse(text, chunk)) << text;
  // A document without "params" must leave every parameter unset, so that loading it can't be
  // mistaken for setting values.
  for (bool set : chunk.paramSet) EXPECT_FALSE(set);
  EXPECT_EQ(chunk.variation, -1);
  EXPECT_TRUE(chunk.hasCcMap);
  EXPECT_EQ(chunk.ccMap.bindings[0].cc, 20);
  EXPECT_TRUE(chunk.hasSampler);
}

}  // namespace
