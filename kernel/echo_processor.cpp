// The echo's per-frame chain: smoothing, seeding, the cross-feed line, width, bloom, ducking,
// dry/wet mix, the optional reverb, saturation and compressor stages, and the output level.
#include "echo_processor.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "allocation_gate.h"
#include "echo_params.h"
#include "kmath.h"

namespace {

double smoothTowards(double target, double smoothed, double coef) {
  return kmath::float32(target + (smoothed - target) * coef);
}

// True when smoothing `smoothed` once more gives it back bit for bit.
bool isSettled(double target, double smoothed, double coef) {
  const double next = smoothTowards(target, smoothed, coef);
  return std::memcmp(&next, &smoothed, sizeof next) == 0;
}

bool isWhole(double x) { return kmath::floor(x) == x; }

// A NaN or infinite input sample would poison every filter, ring and envelope until the next
// reset; it is read as silence instead.
double finiteOrZero(double x) { return x - x == 0 ? x : 0; }

// True when every input sample of the block is below CROSS_FEED_SAFE_LEVEL in magnitude or not
// finite (a non-finite sample is read as silence). The line's feeds are the inputs or their mean,
// so they are below it too. Compared as float32 bits, which vectorises.
bool inputIsSafe(const float* input, int capacity, int count) {
  union FloatBits {
    float f;
    std::uint32_t u;
  };
  constexpr std::uint32_t MAGNITUDE = 0x7fffffffu;
  constexpr std::uint32_t SAFE = 0x71800000u;      // 2^100
  constexpr std::uint32_t INFINITE = 0x7f800000u;  // and above: infinities and NaNs
  std::uint32_t large = 0;
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < count; ++i) {
      FloatBits b{input[c * capacity + i]};
      const std::uint32_t magnitude = b.u & MAGNITUDE;
      large |= static_cast<std::uint32_t>(magnitude >= SAFE) & static_cast<std::uint32_t>(magnitude < INFINITE);
    }
  }
  return large == 0;
}

bool acceptsBlock(const BrisquelleState& state, const AudioBlock& block) {
  return state.prepared && block.inputChannels == 2 && block.outputChannels == 2 && block.capacity >= 1 &&
         isWhole(block.capacity) && block.offset >= 0 && isWhole(block.offset) && block.frames >= 0 &&
         isWhole(block.frames) && block.frames <= BRISQUELLE_MAX_FRAMES &&
         block.offset + block.frames <= BRISQUELLE_MAX_FRAMES && block.offset + block.frames <= block.capacity &&
         block.input.data != nullptr && block.output.data != nullptr &&
         static_cast<double>(block.input.length) >= 2 * block.capacity &&
         static_cast<double>(block.output.length) >= 2 * block.capacity;
}

bool buildNodes(BrisquelleState& state) {
  for (float& m : state.macros) m = 0.0f;
  if (!initCrossFeedLine(state.line, BRISQUELLE_SAMPLE_RATE, MAX_DELAY_SECONDS)) return false;
  state.widthNode = initStereoWidthNode(BRISQUELLE_SAMPLE_RATE);
  if (!initReverbNode(state.bloomL, BRISQUELLE_SAMPLE_RATE)) return false;
  if (!initReverbNode(state.bloomR, REVERB_RIGHT_TUNING_RATE)) return false;
  state.follower = initEnvelopeFollower(BRISQUELLE_SAMPLE_RATE);
  if (!initReverbNode(state.verbL, BRISQUELLE_SAMPLE_RATE)) return false;
  if (!initReverbNode(state.verbR, REVERB_RIGHT_TUNING_RATE)) return false;
  state.driveL = initDriveNode(BRISQUELLE_SAMPLE_RATE);
  state.driveR = initDriveNode(BRISQUELLE_SAMPLE_RATE);
  state.compressorL = initDynamicsCompressorNode(BRISQUELLE_SAMPLE_RATE);
  state.compressorR = initDynamicsCompressorNode(BRISQUELLE_SAMPLE_RATE);
  return true;
}

}  // namespace

BrisquelleState* createState() {
  if (!kernelAllocationPermitted()) return nullptr;
  BrisquelleState* state = new (std::nothrow) BrisquelleState();
  if (state == nullptr) return nullptr;
  if (!buildNodes(*state)) {
    delete state;
    return nullptr;
  }
  state->compOn = state->crossFeedbackTarget = state->crossFeedbackSmoothed = 0;
  state->dryTarget = state->drySmoothed = state->duckFloor = 0;
  state->masterTarget = state->masterSmoothed = 0;
  state->straightFeedbackTarget = state->straightFeedbackSmoothed = 0;
  state->satOn = state->satTrim = state->seedMode = state->verbOn = 0;
  state->wetTarget = state->wetSmoothed = state->widthTarget = state->widthSmoothed = 0;
  state->prepared = false;
  state->smoothingCoef = kmath::float32(kmath::exp(-1 / (BRISQUELLE_SAMPLE_RATE * SMOOTH_SECONDS)));
  setEnvelopeFollowerMode(state->follower);
  setEnvelopeFollowerAttack(state->follower, DUCK_ATTACK_SECONDS);
  setEnvelopeFollowerRelease(state->follower, DUCK_RELEASE_SECONDS);
  reset(*state);
  return state;
}

void destroyState(BrisquelleState* state) { delete state; }

bool prepare(BrisquelleState& state, const PrepareConfig& config) {
  state.prepared = false;
  const double rate = config.sampleRate;
  const bool accepted = rate - rate == 0 && rate == BRISQUELLE_SAMPLE_RATE &&
                        config.maxFrames == BRISQUELLE_MAX_FRAMES && config.inputChannels == 2 &&
                        config.outputChannels == 2;
  if (!accepted) return false;
  state.prepared = true;
  reset(state);
  return true;
}

// The chain runs in stages over the block; each stage feeds only the stages after it, so every
// node sees the same samples in the same order as in a frame-by-frame walk. The heavy
// saturation and compressor stages get loops of their own, free of the other nodes' state.
bool process(BrisquelleState& state, const AudioBlock& block) {
  if (!acceptsBlock(state, block)) return false;
  const int capacity = static_cast<int>(block.capacity);
  const int first = static_cast<int>(block.offset);
  const int count = static_cast<int>(block.frames);
  const float* input = block.input.data + first;
  float* output = block.output.data + first;
  constexpr int MAX = static_cast<int>(BRISQUELLE_MAX_FRAMES);
  double left[MAX];
  double right[MAX];
  double master[MAX];

  double wetGain[MAX];
  double dryL[MAX];
  double dryR[MAX];

  // Smoothing, seeding, the cross-feed line, width and the ducked wet gain; the bloom and the
  // dry/wet mix follow over the block.
  const double coef = state.smoothingCoef;
  // A smoother at its fixed point stays there while its target holds, and targets hold over a
  // block: when all six have settled, the block skips them and the setters they feed.
  const bool settled = isSettled(state.dryTarget, state.drySmoothed, coef) &&
                       isSettled(state.wetTarget, state.wetSmoothed, coef) &&
                       isSettled(state.masterTarget, state.masterSmoothed, coef) &&
                       isSettled(state.widthTarget, state.widthSmoothed, coef) &&
                       isSettled(state.straightFeedbackTarget, state.straightFeedbackSmoothed, coef) &&
                       isSettled(state.crossFeedbackTarget, state.crossFeedbackSmoothed, coef);
  if (settled) {
    setStereoWidth(state.widthNode, state.widthSmoothed);
    setCrossFeedLineFeedback(state.line, state.straightFeedbackSmoothed, state.crossFeedbackSmoothed);
  }
  const CrossFeedLineSpan span = crossFeedLineSpan(state.line, inputIsSafe(input, capacity, count));
  for (int i = 0; i < count; ++i) {
    if (!settled) {
      state.drySmoothed = smoothTowards(state.dryTarget, state.drySmoothed, coef);
      state.wetSmoothed = smoothTowards(state.wetTarget, state.wetSmoothed, coef);
      state.masterSmoothed = smoothTowards(state.masterTarget, state.masterSmoothed, coef);
      state.widthSmoothed = smoothTowards(state.widthTarget, state.widthSmoothed, coef);
      state.straightFeedbackSmoothed =
          smoothTowards(state.straightFeedbackTarget, state.straightFeedbackSmoothed, coef);
      state.crossFeedbackSmoothed = smoothTowards(state.crossFeedbackTarget, state.crossFeedbackSmoothed, coef);

      setStereoWidth(state.widthNode, state.widthSmoothed);
      setCrossFeedLineFeedback(state.line, state.straightFeedbackSmoothed, state.crossFeedbackSmoothed);
    }
    const double drySmoothed = state.drySmoothed;
    const double wetSmoothed = state.wetSmoothed;
    master[i] = state.masterSmoothed;

    const double inL = finiteOrZero(input[i]);
    const double inR = finiteOrZero(input[capacity + i]);
    const double m = kmath::float32((inL + inR) * 0.5);

    double feedL = inL;
    double feedR = inR;
    if (state.seedMode == SEED_LEFT) {
      feedL = m;
      feedR = 0;
    } else if (state.seedMode != 0) {
      feedL = 0;
      feedR = m;
    }

    const StereoPair lineWet = crossFeedLineSpanTick(state.line, span, feedL, feedR);
    const StereoPair wide = stereoWidthTick(state.widthNode, lineWet.left, lineWet.right);
    left[i] = wide.left;
    right[i] = wide.right;

    const double level = envelopeFollowerTick(state.follower, m);
    const double r = level / DUCK_SIDECHAIN_FULL;
    const double g = r < 0 ? 1 : 1 - kmath::min(r, 1);
    wetGain[i] = (state.duckFloor + g * (1 - state.duckFloor)) * wetSmoothed;
    dryL[i] = drySmoothed * inL;
    dryR[i] = drySmoothed * inR;
  }
  reverbPairBlock(state.bloomL, state.bloomR, left, right, count);
  for (int i = 0; i < count; ++i) {
    left[i] = (left[i] * wetGain[i]) + dryL[i];
    right[i] = (right[i] * wetGain[i]) + dryR[i];
  }
  if (state.verbOn != 0) reverbPairBlock(state.verbL, state.verbR, left, right, count);

  if (state.satOn != 0) {
    drivePairBlock(state.driveL, state.driveR, left, right, count, state.satTrim);
  }
  if (state.compOn != 0) {
    const DynamicsCompressorCurve curve = dynamicsCompressorCurve(state.compressorL);
    // The two compressors always hold the same settings and state and see one linked
    // detector, so their gains are equal: the left node computes it, the right node's state
    // follows. Only the reduction's smoothing runs sample after sample; the levels before it
    // and the gains after it are independent per frame, so their loops overlap frames.
    double db[MAX];
    for (int i = 0; i < count; ++i) {
      db[i] = dynamicsCompressorLevelDb(kmath::max(kmath::fabs(left[i]), kmath::fabs(right[i])));
    }
    for (int i = 0; i < count; ++i) db[i] = dynamicsCompressorStep(state.compressorL, curve, db[i]);
    state.compressorR.reductionDb = state.compressorL.reductionDb;
    for (int i = 0; i < count; ++i) {
      const double gain = kmath::pow10(db[i]);
      left[i] = gain * left[i];
      right[i] = gain * right[i];
    }
  }

  for (int i = 0; i < count; ++i) {
    output[i] = static_cast<float>(left[i] * master[i]);
    output[capacity + i] = static_cast<float>(right[i] * master[i]);
  }
  return true;
}

void reset(BrisquelleState& state) {
  resetCrossFeedLine(state.line);
  resetReverbNode(state.bloomL);
  resetReverbNode(state.bloomR);
  state.follower.envelope = 0;
  resetReverbNode(state.verbL);
  resetReverbNode(state.verbR);
  resetDriveNode(state.driveL);
  resetDriveNode(state.driveR);
  resetDynamicsCompressorNode(state.compressorL);
  resetDynamicsCompressorNode(state.compressorR);
  for (int k = 0; k < BRISQUELLE_MACRO_COUNT; ++k) state.macros[k] = MACRO_DEFAULTS[k];
  applyMacros(state);
  state.drySmoothed = state.dryTarget;
  state.wetSmoothed = state.wetTarget;
  state.masterSmoothed = state.masterTarget;
  state.widthSmoothed = state.widthTarget;
  state.straightFeedbackSmoothed = state.straightFeedbackTarget;
  state.crossFeedbackSmoothed = state.crossFeedbackTarget;
  setStereoWidth(state.widthNode, state.widthSmoothed);
  setCrossFeedLineFeedback(state.line, state.straightFeedbackSmoothed, state.crossFeedbackSmoothed);
}
