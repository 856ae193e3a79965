// The parameter rows and the factory presets, stored as normalized values of their plain settings.
#include "params/parameter_table.h"

#include <cstring>

namespace {

// Builds the constant tables that the conversions and the program selection rest on. Parameter
// rows come first, because n() reads their ranges at compile time to turn each preset's plain
// settings into normalized values; the preset table then points at the resulting arrays. A row's
// position must equal its id, since n() indexes by id and the preset arrays are in id order. Each
// row made here is continuous, so on/off settings are ranges 0..1 with step 1. Nothing is built at
// run time or changed afterwards.
constexpr tarnu_param_desc row(uint32_t id, const char* path, const char* title, const char* group,
                               double min, double max, double step, double def, double defNorm,
                               const char* units) {
  return tarnu_param_desc{id,    path, title,  group, TARNU_PARAM_CONTINUOUS,
                          min,   max,  step,   def,   defNorm,
                          units, 0,    nullptr};
}

}  // namespace

// The header's extern declaration gives this table external linkage, which constexpr alone would
// not. The normalized default is written out beside the plain one and must be changed with it or
// with the range: 6000 Hz in 1000..20000 is 5000 / 19000 = 0.263.... A changed range also moves
// the meaning of normalized values stored elsewhere.
constexpr tarnu_param_desc TARNU_PARAMS[TARNU_PARAM_COUNT] = {
    row(0, "sync.bpm", "Tempo", "Tempo", 40, 240, 1, 120, 0.4, "BPM"),
    row(1, "sync.left", "Left", "Tempo", 0, 13, 1, 5, 0.38461538461538464, ""),
    row(2, "sync.right", "Right", "Tempo", 0, 13, 1, 11, 0.8461538461538461, ""),
    row(3, "bounce.feedback", "Feedback", "Bounce", 0, 1, 0, 0.5, 0.5, ""),
    row(4, "bounce.cross", "Bounce", "Bounce", 0, 1, 0, 1, 1, ""),
    row(5, "bounce.seed", "Seed", "Bounce", 0, 2, 1, 1, 0.5, ""),
    row(6, "tone.low", "Low Cut", "Tone", 20, 2000, 0, 220, 0.10101010101010101, "Hz"),
    row(7, "tone.high", "High Cut", "Tone", 1000, 20000, 0, 6000, 0.2631578947368421, "Hz"),
    row(8, "motion.rate", "Rate", "Motion", 0.05, 8, 0, 0.4, 0.04402515723270441, "Hz"),
    row(9, "motion.depth", "Depth", "Motion", 0, 1, 0, 0.2, 0.2, ""),
    row(10, "space.width", "Width", "Space", 0, 1, 0, 1, 1, ""),
    row(11, "space.bloom", "Bloom", "Space", 0, 1, 0, 0.15, 0.15, ""),
    row(12, "mix.dry", "Dry", "Mix", 0, 1, 0, 1, 1, ""),
    row(13, "mix.wet", "Wet", "Mix", 0, 1, 0, 0.5, 0.5, ""),
    row(14, "mix.duck", "Duck", "Mix", 0, 1, 0, 0, 0, ""),
    row(15, "master.level", "Output", "Master", 0, 1, 0, 0.9, 0.9, ""),
    row(16, "sync.source", "Sync", "Tempo", 0, 1, 1, 0, 0, ""),
    row(17, "verb.on", "Reverb", "Reverb", 0, 1, 1, 0, 0, ""),
    row(18, "verb.amount", "Amount", "Reverb", 0, 1, 0, 0.35, 0.35, ""),
    row(19, "sat.on", "Saturate", "Saturation", 0, 1, 1, 0, 0, ""),
    row(20, "sat.drive", "Drive", "Saturation", 0, 1, 0, 0.3, 0.3, ""),
    row(21, "comp.on", "Compress", "Compressor", 0, 1, 1, 0, 0, ""),
    row(22, "comp.threshold", "Threshold", "Compressor", -60, 0, 0, -24, 0.6, "dB"),
    row(23, "comp.ratio", "Ratio", "Compressor", 1, 20, 0, 4, 0.15789473684210525, ""),
    row(24, "comp.makeup", "Makeup", "Compressor", 0, 24, 0, 6, 0.25, "dB"),
};

namespace {

// The stored normalized form of a preset's plain setting, evaluated in double precision at compile
// time.
constexpr double n(uint32_t id, double plain) {
  // Neither clamped nor snapped, so a preset setting must lie within its row's range and on its
  // step. Threshold -24 in -60..0 gives 36 / 60 = 0.6. A row with min equal to max would stop the
  // build, as a constant expression may not divide by zero.
  return (plain - TARNU_PARAMS[id].min) / (TARNU_PARAMS[id].max - TARNU_PARAMS[id].min);
}

// Plain settings in parameter-id order.
#define TARNU_PRESET_VALUES(bpm, left, right, fb, cross, seed, low, high, rate, depth, width,     \
                            bloom, dry, wet, duck, level, source, verbOn, verbAmt, satOn, drive,  \
                            compOn, thresh, ratio, makeup)                                        \
  {                                                                                               \
    n(0, bpm), n(1, left), n(2, right), n(3, fb), n(4, cross), n(5, seed), n(6, low), n(7, high), \
        n(8, rate), n(9, depth), n(10, width), n(11, bloom), n(12, dry), n(13, wet), n(14, duck), \
        n(15, level), n(16, source), n(17, verbOn), n(18, verbAmt), n(19, satOn), n(20, drive),   \
        n(21, compOn), n(22, thresh), n(23, ratio), n(24, makeup)                                 \
  }

}  // namespace

// Each setting equals its row's default, so a changed default needs the same change here to keep
// the two alike.
constexpr double tarnu_factory_preset_0_normalized_values[TARNU_PARAM_COUNT] =
    TARNU_PRESET_VALUES(120, 5, 11, 0.5, 1, 1, 220, 6000, 0.4, 0.2, 1, 0.15, 1, 0.5, 0, 0.9, 0, 0,
                        0.35, 0, 0.3, 0, -24, 4, 6);
// Left and right share setting 7, stored as 7 / 13 = 0.538....
constexpr double tarnu_factory_preset_1_normalized_values[TARNU_PARAM_COUNT] =
    TARNU_PRESET_VALUES(120, 7, 7, 0.62, 1, 1, 300, 4500, 0.4, 0.1, 1, 0.2, 1, 0.45, 0, 0.9, 0, 0,
                        0.35, 0, 0.3, 0, -24, 4, 6);
// Rate 0.25 in 0.05..8 is stored as 0.2 / 7.95 = 0.025..., close to the low end though the plain
// value looks larger.
constexpr double tarnu_factory_preset_2_normalized_values[TARNU_PARAM_COUNT] =
    TARNU_PRESET_VALUES(120, 8, 10, 0.58, 0.85, 1, 180, 7000, 0.25, 0.35, 1, 0.4, 1, 0.55, 0, 0.9,
                        0, 0, 0.35, 0, 0.3, 0, -24, 4, 6);
// Right is 13, the top of its range, and so stored as exactly 1.
constexpr double tarnu_factory_preset_3_normalized_values[TARNU_PARAM_COUNT] =
    TARNU_PRESET_VALUES(120, 2, 13, 0.45, 0.6, 1, 400, 5000, 0.4, 0.15, 1, 0.3, 1, 0.4, 0, 0.9, 0,
                        0, 0.35, 0, 0.3, 0, -24, 4, 6);
// The highest feedback of the presets, 0.7, and the one width below 1.
constexpr double tarnu_factory_preset_4_normalized_values[TARNU_PARAM_COUNT] =
    TARNU_PRESET_VALUES(120, 5, 6, 0.7, 0.3, 1, 250, 8000, 0.9, 0.7, 0.8, 0.6, 1, 0.55, 0, 0.9, 0,
                        0, 0.35, 0, 0.3, 0, -24, 4, 6);
// The one preset with ducking, at 0.8; its feedback, 0.25, is the lowest.
constexpr double tarnu_factory_preset_5_normalized_values[TARNU_PARAM_COUNT] =
    TARNU_PRESET_VALUES(120, 2, 4, 0.25, 1, 1, 350, 7000, 0.4, 0.05, 1, 0.05, 1, 0.6, 0.8, 0.9, 0,
                        0, 0.35, 0, 0.3, 0, -24, 4, 6);
// The one preset that switches reverb, saturation and compressor on; the others carry amounts for
// them with the switches at 0. Threshold -20 is stored as 40 / 60 = 0.666....
constexpr double tarnu_factory_preset_6_normalized_values[TARNU_PARAM_COUNT] =
    TARNU_PRESET_VALUES(120, 5, 11, 0.55, 1, 1, 240, 6500, 0.35, 0.25, 1, 0.2, 1, 0.5, 0, 0.9, 0, 1,
                        0.4, 1, 0.35, 1, -20, 4, 6);

#undef TARNU_PRESET_VALUES

// The order is what a program-change value selects: 0.5 gives 0.5 · 6 = 3, "Near And Far". Moving
// or inserting a row would make values stored in projects select another preset.
constexpr tarnu_factory_preset TARNU_FACTORY_PRESETS[TARNU_FACTORY_PRESET_COUNT] = {
    {"vocal-bounce", "Vocal Bounce", tarnu_factory_preset_0_normalized_values},
    {"dotted-pong", "Dotted Pong", tarnu_factory_preset_1_normalized_values},
    {"three-over-four", "Three Over Four", tarnu_factory_preset_2_normalized_values},
    {"near-and-far", "Near And Far", tarnu_factory_preset_3_normalized_values},
    {"swirl-wash", "Swirl Wash", tarnu_factory_preset_4_normalized_values},
    {"ducked-slap", "Ducked Slap", tarnu_factory_preset_5_normalized_values},
    {"full-chain", "Full Chain", tarnu_factory_preset_6_normalized_values},
};

const tarnu_param_desc* tarnu_param_find(const char* path) {
  // strcmp may not be given null, so a null path is answered here as not found.
  if (!path) return nullptr;
  for (const tarnu_param_desc& d : TARNU_PARAMS)
    if (std::strcmp(d.path, path) == 0) return &d;
  // Paths in the table are distinct, so the loop's first match is the only one.
  return nullptr;
}
