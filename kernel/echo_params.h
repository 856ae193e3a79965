// The echo's 25 parameters: ids, limits, defaults, the tempo-synced delay time, and the
// mapping that derives every node setting and gain from the raw values.
#pragma once

struct BrisquelleState;

constexpr int DIVISION_COUNT = 14;
constexpr int SEED_MODE_COUNT = 3;
constexpr double BPM_MIN = 40;
constexpr double BPM_MAX = 240;
constexpr int MAX_FOLDS = 8;
constexpr double MIN_DELAY_SECONDS = 0.02;
constexpr double MAX_FEEDBACK = 0.95;
constexpr double MOD_DEPTH_MAX_SECONDS = 0.006;
constexpr double DUCK_MAX_DB = 18;
constexpr double BLOOM_DAMPING = 0.4;
constexpr double VERB_MIX_MAX = 0.5;
constexpr double VERB_SIZE_MIN = 0.5;
constexpr double VERB_SIZE_MAX = 0.95;
constexpr double VERB_DAMPING = 0.35;
constexpr double SAT_DRIVE_MAX = 0.2;
constexpr double DRIVE_K_PER_AMOUNT = 100;
constexpr double SAT_TRIM_REFERENCE = 0.25;
constexpr double COMP_THRESHOLD_MIN_DB = -60;
constexpr double COMP_RATIO_MIN = 1;
constexpr double COMP_RATIO_MAX = 20;
constexpr double COMP_MAKEUP_MAX_DB = 24;
constexpr double COMP_KNEE_DB = 6;
constexpr double COMP_ATTACK_SECONDS = 0.008;
constexpr double COMP_RELEASE_SECONDS = 0.18;

constexpr int PARAMETER_ID_COUNT = 25;
// Parameter ids by index; the index is also the host's parameter id.
extern const char* const PARAMETER_IDS[PARAMETER_ID_COUNT];

// What a set value is limited to, by index (the shell's parameter table names the same ranges).
struct ParameterLimit {
  double low;
  double high;
  bool whole;  // rounded half up before limiting
};
extern const ParameterLimit PARAMETER_LIMITS[PARAMETER_ID_COUNT];
// Delay length in beats by division index (float32 values).
extern const float DIVISION_BEATS[DIVISION_COUNT];
// Raw default of every parameter by index (float32 values).
extern const float MACRO_DEFAULTS[PARAMETER_ID_COUNT];

// The index of `id` (NUL-terminated, exact match), or -1.
int parameterIndex(const char* id);
// Stores the limited value at index 0..24 and re-derives everything; false for any other index.
bool setParameterAt(BrisquelleState& state, int index, double value);
// setParameterAt for the index of `id`; false for an unknown id.
bool setParameter(BrisquelleState& state, const char* id, double value);
// setParameterAt for a whole index 0..24; false for any other index (a fractional one too).
bool applyParameter(BrisquelleState& state, double index, double value);
void applyMacros(BrisquelleState& state);
double syncedDelaySeconds(double bpm, double division);
