// Parameter limits and the macro mapping from raw values to node settings and gains.
#include "echo_params.h"

#include "echo_processor.h"
#include "kmath.h"

// Turns raw parameter values into the echo's node settings and gains. The tables here are
// parallel: one index picks a parameter's id, default and limits, and its slot in state.macros, so
// their rows must stay in the same order. Each setter ends in setParameterAt, which rounds and
// limits the value, stores it as float32 and runs applyMacros. That pass derives everything again
// from the whole macros array, so the order in which parameters are set does not matter.
const char* const PARAMETER_IDS[PARAMETER_ID_COUNT] = {
    "sync.bpm",     "sync.left",   "sync.right",     "bounce.feedback", "bounce.cross",
    "bounce.seed",  "tone.low",    "tone.high",      "motion.rate",     "motion.depth",
    "space.width",  "space.bloom", "mix.dry",        "mix.wet",         "mix.duck",
    "master.level", "sync.source", "verb.on",        "verb.amount",     "sat.on",
    "sat.drive",    "comp.on",     "comp.threshold", "comp.ratio",      "comp.makeup"};

// Ascending, with triplet and dotted lengths among the plain ones. The default indices 5 and 11
// pick 1/2 and 2 beats.
const float DIVISION_BEATS[DIVISION_COUNT] = {static_cast<float>(1.0 / 8),
                                              static_cast<float>(1.0 / 6),
                                              static_cast<float>(1.0 / 4),
                                              static_cast<float>(1.0 / 3),
                                              static_cast<float>(3.0 / 8),
                                              static_cast<float>(1.0 / 2),
                                              static_cast<float>(2.0 / 3),
                                              static_cast<float>(3.0 / 4),
                                              1.0f,
                                              static_cast<float>(4.0 / 3),
                                              static_cast<float>(3.0 / 2),
                                              2.0f,
                                              3.0f,
                                              4.0f};

// The switches at 17, 19 and 21 start at 0, so verb, sat and comp are off until set.
const float MACRO_DEFAULTS[PARAMETER_ID_COUNT] = {
    120.0f, 5.0f, 11.0f, 0.5f, 1.0f, 1.0f,  220.0f, 6000.0f, 0.4f, 0.2f,   1.0f, 0.15f, 1.0f,
    0.5f,   0.0f, 0.9f,  0.0f, 0.0f, 0.35f, 0.0f,   0.3f,    0.0f, -24.0f, 4.0f, 6.0f};

// Rows marked true are choices and switches, and their bounds are whole too, so limiting after
// rounding cannot bring back a fraction.
const ParameterLimit PARAMETER_LIMITS[PARAMETER_ID_COUNT] = {
    {BPM_MIN, BPM_MAX, false},
    {0, DIVISION_COUNT - 1, true},
    {0, DIVISION_COUNT - 1, true},
    {0, 1, false},
    {0, 1, false},
    {0, SEED_MODE_COUNT - 1, true},
    {20, 2000, false},
    {1000, 20000, false},
    {0.05, 8, false},
    {0, 1, false},
    {0, 1, false},
    {0, 1, false},
    {0, 1, false},
    {0, 1, false},
    {0, 1, false},
    {0, 1, false},
    {0, 1, true},
    {0, 1, true},
    {0, 1, false},
    {0, 1, true},
    {0, 1, false},
    {0, 1, true},
    {COMP_THRESHOLD_MIN_DB, 0, false},
    {COMP_RATIO_MIN, COMP_RATIO_MAX, false},
    {0, COMP_MAKEUP_MAX_DB, false}};

namespace {

bool sameId(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) {
    ++a;
    ++b;
  }
  // Equal only if both strings ended together: "sync" against "sync.bpm" stops at '\0' and '.',
  // which differ.
  return *a == *b;
}

double clamp01(double x) { return x < 0 ? 0 : kmath::min(x, 1); }

double wholeWithin(double x, double low, double high) {
  return kmath::clamp(kmath::round(x), low, high);
}

}  // namespace

int parameterIndex(const char* id) {
  // sameId reads through its pointers at once, so null has to be turned away here.
  if (id == nullptr) return -1;
  for (int index = 0; index < PARAMETER_ID_COUNT; ++index)
    if (sameId(PARAMETER_IDS[index], id)) return index;
  return -1;
}

bool setParameterAt(BrisquelleState& state, int index, double value) {
  if (index < 0 || index >= PARAMETER_ID_COUNT) return false;
  const ParameterLimit& limit = PARAMETER_LIMITS[index];
  // Narrowed before rounding, so the choice is made on the float32 value: 2.49999999 becomes 2.5
  // and then rounds to 3.
  double v = kmath::float32(value);
  if (limit.whole) v = kmath::round(v);
  state.macros[index] = static_cast<float>(kmath::clamp(v, limit.low, limit.high));
  applyMacros(state);
  return true;
}

bool setParameter(BrisquelleState& state, const char* id, double value) {
  // An unknown id arrives as -1, which setParameterAt refuses without touching the state.
  return setParameterAt(state, parameterIndex(id), value);
}

bool applyParameter(BrisquelleState& state, double index, double value) {
  for (int i = 0; i < PARAMETER_ID_COUNT; ++i) {
    // Comparing as doubles avoids converting an out-of-range or NaN index to int, which is
    // undefined. NaN and 3.5 equal no i and fall through to false.
    if (index == i) return setParameterAt(state, i, value);
  }
  return false;
}

double syncedDelaySeconds(double bpm, double division) {
  const double b = bpm < BPM_MIN ? BPM_MIN : kmath::min(bpm, BPM_MAX);
  const double i = wholeWithin(division, 0, DIVISION_COUNT - 1);
  double t = (60 / b) * static_cast<double>(DIVISION_BEATS[static_cast<int>(i)]);
  // Halving keeps an overlong delay in time with the beat, where clamping would not. At 40 bpm,
  // division 13 gives 60 / 40 * 4 = 6 s, then 3 s, 1.5 s and so on until it fits or MAX_FOLDS is
  // reached.
  for (int folds = 0; folds < MAX_FOLDS && t > MAX_DELAY_SECONDS; ++folds) t = t * 0.5;
  return t < MIN_DELAY_SECONDS ? MIN_DELAY_SECONDS : t;
}

void applyMacros(BrisquelleState& state) {
  // Values are limited again below, so the mapping also holds for macros that were not stored
  // through setParameterAt.
  const float* m = state.macros;
  const double bpm = m[0] < BPM_MIN ? BPM_MIN : kmath::min(m[0], BPM_MAX);
  const double feedback = clamp01(m[3]);
  const double cross = clamp01(m[4]);
  const double depth = clamp01(m[9]);
  const double bloom = clamp01(m[11]);
  const double duck = clamp01(m[14]);

  setCrossFeedLineDelay(state.line, CrossFeedSide::Left, syncedDelaySeconds(bpm, m[1]));
  setCrossFeedLineDelay(state.line, CrossFeedSide::Right, syncedDelaySeconds(bpm, m[2]));

  // Cross splits one total between the two paths, so together they stay at about MAX_FEEDBACK or
  // less, below unity. Feedback 1 with cross 0.25 gives 0.7125 straight and 0.2375 crossed.
  const double g = MAX_FEEDBACK * feedback;
  state.straightFeedbackTarget = kmath::float32(g * (1 - cross));
  state.crossFeedbackTarget = kmath::float32(g * cross);

  state.seedMode = wholeWithin(m[5], 0, SEED_MODE_COUNT - 1);
  setCrossFeedLineLowCut(state.line, kmath::clamp(m[6], 20, 2000));
  setCrossFeedLineHighCut(state.line, kmath::clamp(m[7], 1000, 20000));
  setCrossFeedLineRate(state.line, kmath::clamp(m[8], 0.05, 8));
  setCrossFeedLineDepth(state.line, depth * MOD_DEPTH_MAX_SECONDS);
  state.widthTarget = kmath::clamp(m[10], 0, 1);

  // 0.85 - 0.2 in double precision, the double just below 0.65.
  const double bloomSizeSpan = 0.85 - 0.2;
  // Bloom moves mix and size together: 0.15 gives a mix of 0.09 and a size of 0.2975.
  setReverbNodeMix(state.bloomL, bloom * 0.6);
  setReverbNodeMix(state.bloomR, bloom * 0.6);
  setReverbNodeSize(state.bloomL, bloom * bloomSizeSpan + 0.2);
  setReverbNodeSize(state.bloomR, bloom * bloomSizeSpan + 0.2);
  setReverbNodeDamping(state.bloomL, BLOOM_DAMPING);
  setReverbNodeDamping(state.bloomR, BLOOM_DAMPING);

  state.dryTarget = kmath::clamp(m[12], 0, 1);
  state.wetTarget = kmath::clamp(m[13], 0, 1);
  // The wet gain left at full ducking, from dB to linear: duck 1 is -18 dB, about 0.126. Duck 0
  // gives 1, and echoWetGain then leaves the wet level alone whatever the follower reads.
  state.duckFloor = kmath::float32(kmath::pow(10, (duck * DUCK_MAX_DB) / -20));
  state.masterTarget = kmath::clamp(m[15], 0, 1);
  state.verbOn = wholeWithin(m[17], 0, 1);

  const double a = clamp01(m[18]);
  // Amount 0 still leaves a size of 0.5, but the mix is then 0. The default 0.35 gives a size of
  // 0.6575 and a mix of 0.175.
  const double verbSize = VERB_SIZE_MIN + a * (VERB_SIZE_MAX - VERB_SIZE_MIN);
  setReverbNodeMix(state.verbL, a * VERB_MIX_MAX);
  setReverbNodeMix(state.verbR, a * VERB_MIX_MAX);
  setReverbNodeSize(state.verbL, verbSize);
  setReverbNodeSize(state.verbR, verbSize);
  setReverbNodeDamping(state.verbL, VERB_DAMPING);
  setReverbNodeDamping(state.verbR, VERB_DAMPING);

  state.satOn = wholeWithin(m[19], 0, 1);
  const double d = clamp01(m[20]);
  // Squared, so the low end of the control moves finely: 0.3 gives 0.018, not 0.06.
  const double amount = d * (d * SAT_DRIVE_MAX);
  setDriveAmount(state.driveL, amount);
  setDriveAmount(state.driveR, amount);
  const double k = amount * DRIVE_K_PER_AMOUNT;
  // Falls as drive rises: no drive gives 1, k = 1.8 gives 1.45 / 2.8, about 0.52, and full drive,
  // k = 20, gives 6 / 21, about 0.29.
  state.satTrim = kmath::float32((k * SAT_TRIM_REFERENCE + 1) / (k + 1));

  state.compOn = wholeWithin(m[21], 0, 1);
  const double threshold = kmath::clamp(m[22], COMP_THRESHOLD_MIN_DB, 0);
  const double ratio = kmath::clamp(m[23], COMP_RATIO_MIN, COMP_RATIO_MAX);
  const double makeup = kmath::clamp(m[24], 0, COMP_MAKEUP_MAX_DB);
  // Both compressors must get identical settings, since compressorPairStage takes its curve from
  // the left one and copies the resulting reduction to the right. The setters leave reductionDb
  // alone, so a parameter change does not restart the smoothing.
  setDynamicsCompressorThreshold(state.compressorL, threshold);
  setDynamicsCompressorThreshold(state.compressorR, threshold);
  setDynamicsCompressorRatio(state.compressorL, ratio);
  setDynamicsCompressorRatio(state.compressorR, ratio);
  setDynamicsCompressorMakeup(state.compressorL, makeup);
  setDynamicsCompressorMakeup(state.compressorR, makeup);
  // A knee above zero is also what lets the pair take its AVX2 path.
  setDynamicsCompressorKnee(state.compressorL, COMP_KNEE_DB);
  setDynamicsCompressorKnee(state.compressorR, COMP_KNEE_DB);
  // Replaces the 5 ms and 80 ms from initDynamicsCompressorNode. The coefficients use each node's
  // sampleRate as it stands now, so it must be set before this runs.
  setDynamicsCompressorAttack(state.compressorL, COMP_ATTACK_SECONDS);
  setDynamicsCompressorAttack(state.compressorR, COMP_ATTACK_SECONDS);
  setDynamicsCompressorRelease(state.compressorL, COMP_RELEASE_SECONDS);
  setDynamicsCompressorRelease(state.compressorR, COMP_RELEASE_SECONDS);
}
