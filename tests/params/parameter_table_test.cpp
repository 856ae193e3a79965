// The parameter rows, the factory presets and the conversion rules users of the table rely on.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "params/parameter_conversion.h"
#include "params/parameter_table.h"

namespace {

// Holds a second, hand-written copy of the parameter rows and preset settings and compares the
// real table with it, then tests the conversions between plain values, normalized values and text.
// Rows are matched by position, which is also the parameter id, so kRows, kPresetPlain and the
// table must keep one order. Comparisons are exact, since stored normalized values have to equal
// what the conversion formula computes. The list and toggle rules are tried on altered copies of
// table rows.
struct Row {
  const char* path;
  const char* title;
  const char* group;
  double min, max, step, def, defNorm;
  const char* units;
};

// The last number in a row is (def - min) / (max - min); for the tempo, (120 - 40) / (240 - 40) =
// 0.4.
const Row kRows[25] = {
    {"sync.bpm", "Tempo", "Tempo", 40, 240, 1, 120, 0.4, "BPM"},
    {"sync.left", "Left", "Tempo", 0, 13, 1, 5, 0.38461538461538464, ""},
    {"sync.right", "Right", "Tempo", 0, 13, 1, 11, 0.8461538461538461, ""},
    {"bounce.feedback", "Feedback", "Bounce", 0, 1, 0, 0.5, 0.5, ""},
    {"bounce.cross", "Bounce", "Bounce", 0, 1, 0, 1, 1, ""},
    {"bounce.seed", "Seed", "Bounce", 0, 2, 1, 1, 0.5, ""},
    {"tone.low", "Low Cut", "Tone", 20, 2000, 0, 220, 0.10101010101010101, "Hz"},
    {"tone.high", "High Cut", "Tone", 1000, 20000, 0, 6000, 0.2631578947368421, "Hz"},
    {"motion.rate", "Rate", "Motion", 0.05, 8, 0, 0.4, 0.04402515723270441, "Hz"},
    {"motion.depth", "Depth", "Motion", 0, 1, 0, 0.2, 0.2, ""},
    {"space.width", "Width", "Space", 0, 1, 0, 1, 1, ""},
    {"space.bloom", "Bloom", "Space", 0, 1, 0, 0.15, 0.15, ""},
    {"mix.dry", "Dry", "Mix", 0, 1, 0, 1, 1, ""},
    {"mix.wet", "Wet", "Mix", 0, 1, 0, 0.5, 0.5, ""},
    {"mix.duck", "Duck", "Mix", 0, 1, 0, 0, 0, ""},
    {"master.level", "Output", "Master", 0, 1, 0, 0.9, 0.9, ""},
    {"sync.source", "Sync", "Tempo", 0, 1, 1, 0, 0, ""},
    {"verb.on", "Reverb", "Reverb", 0, 1, 1, 0, 0, ""},
    {"verb.amount", "Amount", "Reverb", 0, 1, 0, 0.35, 0.35, ""},
    {"sat.on", "Saturate", "Saturation", 0, 1, 1, 0, 0, ""},
    {"sat.drive", "Drive", "Saturation", 0, 1, 0, 0.3, 0.3, ""},
    {"comp.on", "Compress", "Compressor", 0, 1, 1, 0, 0, ""},
    {"comp.threshold", "Threshold", "Compressor", -60, 0, 0, -24, 0.6, "dB"},
    {"comp.ratio", "Ratio", "Compressor", 1, 20, 0, 4, 0.15789473684210525, ""},
    {"comp.makeup", "Makeup", "Compressor", 0, 24, 0, 6, 0.25, "dB"},
};

// Plain preset settings by parameter id, one column per factory preset.
const double kPresetPlain[25][7] = {
    {120, 120, 120, 120, 120, 120, 120},
    {5, 7, 8, 2, 5, 2, 5},
    {11, 7, 10, 13, 6, 4, 11},
    {0.5, 0.62, 0.58, 0.45, 0.7, 0.25, 0.55},
    {1, 1, 0.85, 0.6, 0.3, 1, 1},
    {1, 1, 1, 1, 1, 1, 1},
    {220, 300, 180, 400, 250, 350, 240},
    {6000, 4500, 7000, 5000, 8000, 7000, 6500},
    {0.4, 0.4, 0.25, 0.4, 0.9, 0.4, 0.35},
    {0.2, 0.1, 0.35, 0.15, 0.7, 0.05, 0.25},
    {1, 1, 1, 1, 0.8, 1, 1},
    {0.15, 0.2, 0.4, 0.3, 0.6, 0.05, 0.2},
    {1, 1, 1, 1, 1, 1, 1},
    {0.5, 0.45, 0.55, 0.4, 0.55, 0.6, 0.5},
    {0, 0, 0, 0, 0, 0.8, 0},
    {0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9},
    {0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 1},
    {0.35, 0.35, 0.35, 0.35, 0.35, 0.35, 0.4},
    {0, 0, 0, 0, 0, 0, 1},
    {0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.35},
    {0, 0, 0, 0, 0, 0, 1},
    {-24, -24, -24, -24, -24, -24, -20},
    {4, 4, 4, 4, 4, 4, 4},
    {6, 6, 6, 6, 6, 6, 6},
};

// The lookup gives null for an unknown path and is dereferenced here at once, so pass only paths
// that are in the table.
const tarnu_param_desc& P(const char* path) { return *tarnu_param_find(path); }

std::string text(const char* path, double normalized) {
  char buf[128];
  tarnu_param_format(P(path), normalized, buf, sizeof buf);
  return buf;
}

TEST(ParameterTable, RowsMatchTheirDefinitions) {
  for (uint32_t i = 0; i < TARNU_PARAM_COUNT; ++i) {
    const tarnu_param_desc& d = TARNU_PARAMS[i];
    const Row& r = kRows[i];
    SCOPED_TRACE(r.path);
    EXPECT_EQ(d.id, i);
    EXPECT_STREQ(d.path, r.path);
    EXPECT_STREQ(d.title, r.title);
    EXPECT_STREQ(d.group, r.group);
    EXPECT_STREQ(d.units, r.units);
    // Even the on/off rows such as verb.on are continuous here; their range of 0 to 1 with step 1
    // is what makes them switches.
    EXPECT_EQ(d.kind, TARNU_PARAM_CONTINUOUS);
    EXPECT_EQ(d.count, 0);
    EXPECT_EQ(d.names, nullptr);
    EXPECT_EQ(d.min, r.min);
    EXPECT_EQ(d.max, r.max);
    EXPECT_EQ(d.step, r.step);
    EXPECT_EQ(d.defaultValue, r.def);
    EXPECT_EQ(d.defaultNormalized, r.defNorm);
    // Guards the stored literal itself: it must have the value this division gives in double
    // arithmetic, not a shortened decimal.
    EXPECT_EQ(d.defaultNormalized, (d.defaultValue - d.min) / (d.max - d.min));
    // The lookup returns the address of the table row, not of a copy.
    EXPECT_EQ(tarnu_param_find(r.path), &d);
  }
  // A leading part of a path, here shared by several rows, is not a match.
  EXPECT_EQ(tarnu_param_find("sync"), nullptr);
  EXPECT_EQ(tarnu_param_find(nullptr), nullptr);
}

TEST(ParameterTable, PresetsStoreExactNormalizedFormsOfTheirSettings) {
  const char* ids[7] = {"vocal-bounce", "dotted-pong", "three-over-four", "near-and-far",
                        "swirl-wash",   "ducked-slap", "full-chain"};
  const char* names[7] = {"Vocal Bounce", "Dotted Pong", "Three Over Four", "Near And Far",
                          "Swirl Wash",   "Ducked Slap", "Full Chain"};
  // The loop runs to the table's preset count, while ids, names and the columns of kPresetPlain
  // hold seven entries; a new preset needs an entry in all three.
  for (uint32_t k = 0; k < TARNU_FACTORY_PRESET_COUNT; ++k) {
    const tarnu_factory_preset& p = TARNU_FACTORY_PRESETS[k];
    EXPECT_STREQ(p.id, ids[k]);
    EXPECT_STREQ(p.name, names[k]);
    for (uint32_t i = 0; i < TARNU_PARAM_COUNT; ++i) {
      const tarnu_param_desc& d = TARNU_PARAMS[i];
      SCOPED_TRACE(std::string(p.id) + " " + d.path);
      const double plain = kPresetPlain[i][k];
      EXPECT_EQ(p.values[i], (plain - d.min) / (d.max - d.min));
      // The round trip must lose nothing: 300 Hz on tone.low is stored as 280 / 1980 = 0.1414 and
      // has to come back as exactly 300.
      EXPECT_EQ(tarnu_param_plain(d, p.values[i]), plain);
    }
  }
  EXPECT_EQ(TARNU_FACTORY_PRESETS[1].values[1], 0.5384615384615384);
  EXPECT_EQ(TARNU_FACTORY_PRESETS[1].values[6], 0.1414141414141414);
  // The first preset is the default state, so changing a default means changing that preset as
  // well.
  for (uint32_t i = 0; i < TARNU_PARAM_COUNT; ++i)
    EXPECT_EQ(TARNU_FACTORY_PRESETS[0].values[i], TARNU_PARAMS[i].defaultNormalized);
}

TEST(ParameterConversion, PlainSnapsAndClampsNormalizeDoesNot) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* path;
    double normalized, plain;
  } toPlain[] = {
      {"sync.left", 0.5, 7},  {"sync.bpm", 0.4, 120}, {"sync.bpm", 1.5, 240},
      {"sync.bpm", -0.2, 40}, {"sync.bpm", nan, 40},  {"comp.threshold", 0.6, -24},
      {"verb.on", 0.7, 1},    {"verb.on", 0.4, 0},    {"mix.wet", 0.7, 0.7},
  };
  // Snapping rounds to the nearest step: 0.5 on sync.left is 6.5 of 13 and gives 7. Input outside
  // 0..1 stops at the nearer limit, and NaN gives the minimum.
  for (const Case& c : toPlain) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.normalized));
    EXPECT_EQ(tarnu_param_plain(P(c.path), c.normalized), c.plain);
  }
  // In this table plain is the input and normalized the expected result. Normalizing does clamp,
  // so -100 dB gives 0 and 1e9 gives 1, and NaN gives 0; what it leaves out is snapping, so 5.4
  // stays 5.4 / 13 despite the step of 1.
  Case toNorm[] = {
      {"comp.threshold", 0, -100}, {"comp.threshold", 1, 0}, {"sync.left", 5.4 / 13, 5.4},
      {"sync.bpm", 1, 1e9},        {"mix.wet", 0, nan},      {"tone.low", 0.1414141414141414, 300},
  };
  for (const Case& c : toNorm) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.plain));
    EXPECT_EQ(tarnu_param_normalize(P(c.path), c.plain), c.normalized);
  }
}

TEST(ParameterConversion, DisplayTextIsTheShortestExactPlainValue) {
  // The text carries no unit, although this row's unit is dB.
  EXPECT_EQ(text("comp.threshold", 0.6), "-24");
  EXPECT_EQ(text("verb.on", 0.7), "1");
  EXPECT_EQ(text("motion.rate", 0.04402515723270441), "0.4");
  EXPECT_EQ(text("tone.high", 1), "20000");
  EXPECT_EQ(text("mix.wet", 0.1), "0.1");
  EXPECT_EQ(text("sync.bpm", std::nan("")), "40");
}

// Text after the number is ignored and a number beyond the range is clamped, so 300 on the tempo
// gives 1. NaN spellings are refused although they can be read as numbers, and "on" is refused
// because verb.on is not a toggle row.
TEST(ParameterConversion, ParsingReadsALeadingNumberAndRefusesTheRest) {
  struct Case {
    const char* path;
    const char* text;
    bool ok;
    double normalized;
  } cases[] = {
      {"sync.bpm", "120 BPM", true, 0.4},
      {"sync.bpm", "300", true, 1},
      {"comp.threshold", "-24 dB", true, 0.6},
      {"mix.wet", "  0.25", true, 0.25},
      {"sync.bpm", "", false, 0},
      {"sync.bpm", "fast", false, 0},
      {"mix.wet", "nan", false, 0},
      {"mix.wet", "NaN(1)", false, 0},
      {"verb.on", "on", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " '" + c.text + "'");
    // A marker value that no case expects, to show that a refused parse leaves the output
    // untouched.
    double v = 0.123;
    EXPECT_EQ(tarnu_param_parse(P(c.path), c.text, &v), c.ok);
    EXPECT_EQ(v, c.ok ? c.normalized : 0.123);
  }
}

// The table has no list or toggle rows; their rules are still what the host parameter class
// applies.
TEST(ParameterConversion, ListAndToggleRules) {
  static const char* const labels[] = {"Slow", "Mid", "Fast"};
  // A copy, so the shared table stays as it is. It keeps the row's range of 0 to 13, yet the
  // results below follow from count alone.
  tarnu_param_desc list = TARNU_PARAMS[1];
  list.kind = TARNU_PARAM_LIST;
  list.count = 3;
  list.names = labels;
  // Three labels sit at 0, 0.5 and 1, so the index is normalized * 2 rounded: 1.48 gives 1 and
  // 1.52 gives 2.
  EXPECT_EQ(tarnu_param_plain(list, 0.74), 1);
  EXPECT_EQ(tarnu_param_plain(list, 0.76), 2);
  // Index 5 is clamped to the last one, 2, which is normalized 1.
  EXPECT_EQ(tarnu_param_normalize(list, 5), 1);
  char buf[16];
  tarnu_param_format(list, 1.0, buf, sizeof buf);
  EXPECT_STREQ(buf, "Fast");
  double v = -1;
  EXPECT_TRUE(tarnu_param_parse(list, "Mid", &v));
  EXPECT_EQ(v, 0.5);
  // A number is taken as an index into the labels, and 2 / 2 = 1.
  EXPECT_TRUE(tarnu_param_parse(list, "2", &v));
  EXPECT_EQ(v, 1);
  // Labels must match in case.
  EXPECT_FALSE(tarnu_param_parse(list, "mid", &v));

  tarnu_param_desc toggle = TARNU_PARAMS[17];
  toggle.kind = TARNU_PARAM_TOGGLE;
  tarnu_param_format(toggle, 0.5, buf, sizeof buf);
  EXPECT_STREQ(buf, "on");
  EXPECT_EQ(tarnu_param_normalize(toggle, 0), 0);
  // For a toggle a plain 0.2 already counts as on, unlike a stepped row, which rounds; NaN counts
  // as off.
  EXPECT_EQ(tarnu_param_normalize(toggle, 0.2), 1);
  EXPECT_EQ(tarnu_param_normalize(toggle, std::nan("")), 0);
  EXPECT_TRUE(tarnu_param_parse(toggle, "true", &v));
  EXPECT_EQ(v, 1);
  EXPECT_TRUE(tarnu_param_parse(toggle, "off", &v));
  EXPECT_EQ(v, 0);
}

}  // namespace
