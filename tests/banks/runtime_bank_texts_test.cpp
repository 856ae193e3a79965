// The runtime-bank request and reply texts: exact bytes written, and the reading rules.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "banks/runtime_bank_texts.h"

namespace tarnu {
namespace {

// Passes the length with the pointer, so the reader is told where the text ends and need not look
// for a terminator.
RuntimeBankReply read(const std::string& text) {
  return readRuntimeBankReply(text.data(), text.size());
}
RuntimeBankRequest readRequest(const std::string& text) {
  return readRuntimeBankRequest(text.data(), text.size());
}

using Params = std::vector<std::pair<std::string, double>>;

// Each preset covers a different form: values with short decimal texts, values that need all 17
// digits together with an empty instrument, and no parameters at all. The last one is written but
// not read back.
StagedBank exampleBank() {
  StagedBank bank;
  bank.instrumentId = "keys";
  bank.instrumentName = "Keys";
  bank.instrumentKind = "instruments";
  bank.positionings = {{"keys", "Keys", "instruments"}, {"pads", "Pads", "kits"}};
  bank.presets = {{"soft", "Soft", "keys", {{"mix.wet", 0.5}, {"tone.low", 220.0}}},
                  {"thirds", "Thirds", "", {{"a", 1.0 / 3.0}, {"b", 0.1}}},
                  {"bare", "Bare", "pads", {}}};
  return bank;
}

TEST(RuntimeBankRequest, WritesFourLinesAndReadsThemBack) {
  const RuntimeBankRequest request{"hosted", "/cache/banks/ab12", "AB12", "keys"};
  const std::string text = writeRuntimeBankRequest(request);
  // Line feeds stand between the four fields and none follows the last. An empty request is
  // therefore three line feeds, and the digest keeps its upper case.
  EXPECT_EQ(text, "hosted\n/cache/banks/ab12\nAB12\nkeys");
  const RuntimeBankRequest back = readRequest(text);
  EXPECT_EQ(back.source, "hosted");
  EXPECT_EQ(back.path, "/cache/banks/ab12");
  EXPECT_EQ(back.sha256, "AB12");
  EXPECT_EQ(back.instrument, "keys");
  EXPECT_EQ(writeRuntimeBankRequest(RuntimeBankRequest{}), "\n\n\n");
}

TEST(RuntimeBankRequest, MissingLinesAreEmptyAndTailIsIgnored) {
  struct Case {
    std::string text;
    RuntimeBankRequest expected;
  };
  // The reader takes at most four lines. Lines that are not there read as empty, what follows the
  // fourth is dropped, and a TAB is ordinary text inside a line.
  const Case cases[] = {
      {"user-folder\n/packs/a", {"user-folder", "/packs/a", "", ""}},
      {"user-folder\n/packs/a\n\nkeys\nmore\nlines", {"user-folder", "/packs/a", "", "keys"}},
      {"\n\n\n", {"", "", "", ""}},
      {"", {"", "", "", ""}},
      {"a\tb\nc d\n", {"a\tb", "c d", "", ""}},
  };
  for (const Case& c : cases) {
    const RuntimeBankRequest r = readRequest(c.text);
    EXPECT_EQ(r.source, c.expected.source) << c.text;
    EXPECT_EQ(r.path, c.expected.path) << c.text;
    EXPECT_EQ(r.sha256, c.expected.sha256) << c.text;
    EXPECT_EQ(r.instrument, c.expected.instrument) << c.text;
  }
}

TEST(RuntimeBankReply, WritesExactBytes) {
  const StagedBank bank = exampleBank();
  // The layout is status, message, instrument line, one line for each positioning, then one for
  // each preset. A preset line starts with \x01 and holds id, name, instrument and items parted by
  // TABs; the items are parted by \x1F. Numbers have up to 17 significant digits, so 0.5 stays
  // short and 0.1 becomes 0.10000000000000001. The literals are split where b or "bare" would be
  // taken into the hex escape before it.
  EXPECT_EQ(encodeRuntimeBankReply("ok", "", &bank),
            "ok\n\nkeys\tKeys\tinstruments\nkeys\tKeys\tinstruments\npads\tPads\tkits\n"
            "\x01soft\tSoft\tkeys\tmix.wet=0.5\x1Ftone.low=220\n"
            "\x01thirds\tThirds\t\ta=0.33333333333333331\x1F"
            "b=0.10000000000000001\n"
            "\x01"
            "bare\tBare\tpads\t");
  // Without a bank the text ends with the message, and no line feed follows it.
  EXPECT_EQ(encodeRuntimeBankReply("bank-too-large",
                                   "the engine refused the staged bank (arena capacity)", nullptr),
            "bank-too-large\nthe engine refused the staged bank (arena capacity)");
  // A bank with empty fields still gets its instrument line, seen as two bare TABs, while a null
  // bank gets none.
  const StagedBank empty;
  EXPECT_EQ(encodeRuntimeBankReply("ok", "", &empty), "ok\n\n\t\t");
}

TEST(RuntimeBankReply, ValuesAreWrittenInTheCLocale) {
  // A host may switch the process to a comma-decimal locale; the reply must not follow it.
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // The string returned by setlocale may be overwritten by the next call, so the name is copied
  // before the locale is switched.
  const std::string saved = previous ? previous : "C";
  // A null result means that the locale was not changed, so the skip has nothing to restore.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
    GTEST_SKIP() << "no comma-decimal locale";
  StagedBank bank;
  bank.presets = {{"p", "P", "", {{"k", 0.5}}}};
  const std::string text = encodeRuntimeBankReply("ok", "", &bank);
  const RuntimeBankReply back = read(text);
  // Writing and reading are both done by now under the comma locale. It is put back before the
  // checks, because a failing ASSERT leaves the function at once and would otherwise pass the
  // locale on to later tests.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(text, "ok\n\n\t\t\n\x01p\tP\t\tk=0.5");
  ASSERT_EQ(back.presets.size(), 1u);
  EXPECT_EQ(back.presets[0].params, (Params{{"k", 0.5}}));
}

TEST(RuntimeBankReply, RoundTripsAStagedBank) {
  const StagedBank bank = exampleBank();
  const RuntimeBankReply reply = read(encodeRuntimeBankReply("ok", "", &bank));
  EXPECT_TRUE(reply.ok);
  EXPECT_TRUE(reply.hasInstrument);
  EXPECT_EQ(reply.instrumentId, "keys");
  EXPECT_EQ(reply.instrumentName, "Keys");
  // The bank's instrumentKind comes back under the name instrumentList.
  EXPECT_EQ(reply.instrumentList, "instruments");
  // Positionings come back as whole lines with their TABs, not split into fields.
  EXPECT_EQ(reply.positionings,
            (std::vector<std::string>{"keys\tKeys\tinstruments", "pads\tPads\tkits"}));
  ASSERT_EQ(reply.presets.size(), 2u);  // the preset without parameters is dropped on reading
  EXPECT_EQ(reply.presets[0].id, "soft");
  EXPECT_EQ(reply.presets[0].name, "Soft");
  EXPECT_EQ(reply.presets[0].instrument, "keys");
  EXPECT_EQ(reply.presets[0].params, (Params{{"mix.wet", 0.5}, {"tone.low", 220.0}}));
  EXPECT_EQ(reply.presets[1].params,
            (Params{{"a", 1.0 / 3.0}, {"b", 0.1}}));  // %.17g reads back exactly
}

TEST(RuntimeBankReply, FailureStatusReadsNothingFurther) {
  // The status must be exactly "ok": another case, a trailing space or a carriage return makes the
  // reply a failure, even when a good instrument line follows. No instrument, positioning or
  // preset is then taken from the rest.
  const char* const failures[] = {"",
                                  "OK\n\nkeys\tKeys\tinstruments",
                                  "ok \n",
                                  "ok\r\n\nx\ty\tz",
                                  "bank-malformed\nbank.json declares no id",
                                  "missing\n/packs/a"};
  for (const char* text : failures) {
    const RuntimeBankReply r = read(text);
    EXPECT_FALSE(r.ok) << text;
    EXPECT_FALSE(r.hasInstrument) << text;
    EXPECT_TRUE(r.positionings.empty() && r.presets.empty()) << text;
  }
  // The status is kept as it was written, trailing space included.
  EXPECT_EQ(read("ok \n").status, "ok ");
  EXPECT_EQ(read("missing\n/packs/a").status, "missing");
  EXPECT_EQ(read("bank-malformed").status, "bank-malformed");
}

TEST(RuntimeBankReply, OkLinesAreReadOneByOne) {
  struct Case {
    const char* name;
    std::string text;
    bool hasInstrument;
    std::vector<std::string> instrument;  // id, name, list
    size_t positionings;
    size_t presets;
  };
  // The message ends at the second line feed, and the line after it is the instrument unless it is
  // empty or starts with \x01. Lines further on are presets or positionings by that same first
  // byte. A line feed inside the message therefore shifts the rest: "second" becomes the
  // instrument, and the true instrument line counts as a positioning. Two TABs split the
  // instrument line; more of them stay in its last field.
  const Case cases[] = {
      {"ok alone", "ok", false, {}, 0, 0},
      {"message without a second LF", "ok\nsome message", false, {}, 0, 0},
      {"final LF after the message", "ok\n\n", false, {}, 0, 0},
      {"empty third line", "ok\n\n\n\x01p\tP\t\tk=1", false, {}, 0, 1},
      {"preset first, then positionings",
       "ok\n\n\x01p\tP\t\tk=1\npads\tPads\tkits",
       false,
       {},
       1,
       1},
      {"single TAB", "ok\n\nkeys\tKeys", true, {"keys", "Keys", ""}, 0, 0},
      {"four TABs", "ok\n\na\tb\tc\td\te", true, {"a", "b", "c\td\te"}, 0, 0},
      {"LF in the message",
       "ok\nfirst\nsecond\nkeys\tKeys\tinstruments",
       true,
       {"second", "", ""},
       1,
       0},
      {"blank lines skipped",
       "ok\n\nk\tK\tinstruments\n\n\npads\tPads\tkits\n",
       true,
       {"k", "K", "instruments"},
       1,
       0},
  };
  for (const Case& c : cases) {
    const RuntimeBankReply r = read(c.text);
    EXPECT_TRUE(r.ok) << c.name;
    EXPECT_EQ(r.hasInstrument, c.hasInstrument) << c.name;
    // Where no instrument is expected, its three fields are left unchecked.
    if (c.hasInstrument) {
      EXPECT_EQ((std::vector<std::string>{r.instrumentId, r.instrumentName, r.instrumentList}),
                c.instrument)
          << c.name;
    }
    EXPECT_EQ(r.positionings.size(), c.positionings) << c.name;
    EXPECT_EQ(r.presets.size(), c.presets) << c.name;
  }
}

TEST(RuntimeBankReply, PresetLinesKeepOnlyUsableItems) {
  // Of five preset lines two survive. The first has no id, the second no items, and in the third
  // no item has both a name and a finite number: -1e999 overflows to minus infinity.
  const RuntimeBankReply r = read(
      "ok\n\n"
      "\x01\tNo id\t\tk=1\n"
      "\x01"
      "empty\tEmpty\tkeys\t\n"
      "\x01unusable\tU\t\tnoequals\x1F=1\x1Fk=\x1Fk=abc\x1Fk=nan\x1Fk=inf\x1Fk=-1e999\n"
      "\x01good\tGood\tkeys\tk=1.5abc\x1Fwith space= \t 2\x1Fk=3\x1F\x1F"
      "dup=4\x1F"
      "dup=5\n"
      "\x01tabbed\tTab\tbed\tkeys\tm=1");
  ASSERT_EQ(r.presets.size(), 2u);
  EXPECT_EQ(r.presets[0].id, "good");
  // The number at the front of a value counts, so "1.5abc" gives 1.5, and white space before it is
  // skipped. An empty item between two separators is dropped. Repeated names are both kept in
  // their order, unlike repeated members in the JSON reader.
  EXPECT_EQ(r.presets[0].params,
            (Params{{"k", 1.5}, {"with space", 2.0}, {"k", 3.0}, {"dup", 4.0}, {"dup", 5.0}}));
  // A name holding a TAB shifts the fields: the instrument field takes "bed", the items
  // "keys\tm=1".
  EXPECT_EQ(r.presets[1].name, "Tab");
  EXPECT_EQ(r.presets[1].instrument, "bed");
  EXPECT_EQ(r.presets[1].params, (Params{{"keys\tm", 1.0}}));
  // The line after the message already starts with \x01, so it is a preset and the reply has no
  // instrument.
  EXPECT_FALSE(r.hasInstrument);
}

TEST(RuntimeBankTexts, SplitFields) {
  struct Case {
    std::string line;
    size_t count;
    std::vector<std::string> fields;
  };
  // The result has `count` fields. Those the line lacks are empty, and the last one takes the
  // remainder with its separators, so a count of 1 returns the line whole.
  const Case cases[] = {
      {"a\tb\tc\td", 3, {"a", "b", "c\td"}},
      {"a", 3, {"a", "", ""}},
      {"", 3, {"", "", ""}},
      {"a\t", 3, {"a", "", ""}},
      {"\t\tc", 3, {"", "", "c"}},
      {"a\tb", 1, {"a\tb"}},
  };
  for (const Case& c : cases) EXPECT_EQ(splitFields(c.line, '\t', c.count), c.fields) << c.line;
}

}  // namespace
}  // namespace tarnu
