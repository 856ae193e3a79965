// The echo's per-frame chain: smoothing, seeding, the cross-feed line, width, bloom, ducking,
// dry/wet mix, the optional reverb, saturation and compressor stages, and the output level.
#include "echo_processor.h"

#include <new>

#include "allocation_gate.h"
#include "echo_params.h"
#include "echo_stages.h"
#include "kmath.h"

namespace {

// NaN compares unequal to itself, so it fails here; an infinity has to be stopped by the range
// checks in acceptsBlock.
bool isWhole(double x) { return kmath::floor(x) == x; }

// Gate for both process entry points, run before any cast or pointer arithmetic. Each buffer holds
// a full left channel of capacity samples followed by the right one, hence the 2 * capacity
// lengths. With capacity 128 and offset 64, 64 frames pass and 65 fail, since 129 exceeds 128.
// Zero frames are accepted.
bool acceptsBlock(const BrisquelleState& state, const AudioBlock& block) {
  return state.prepared && block.inputChannels == 2 && block.outputChannels == 2 &&
         block.capacity >= 1 && isWhole(block.capacity) && block.offset >= 0 &&
         isWhole(block.offset) && block.frames >= 0 && isWhole(block.frames) &&
         block.frames <= BRISQUELLE_MAX_FRAMES &&
         block.offset + block.frames <= BRISQUELLE_MAX_FRAMES &&
         block.offset + block.frames <= block.capacity && block.input.data != nullptr &&
         block.output.data != nullptr &&
         static_cast<double>(block.input.length) >= 2 * block.capacity &&
         static_cast<double>(block.output.length) >= 2 * block.capacity;
}

// Call only on a block that acceptsBlock has passed: the casts rely on whole, bounded values. With
// capacity 128 and offset 32, left starts at sample 32 and right at 160.
EchoBlock echoBlockOf(const AudioBlock& block) {
  const int first = static_cast<int>(block.offset);
  const int capacity = static_cast<int>(block.capacity);
  return EchoBlock{block.input.data + first, block.input.data + capacity + first,
                   block.output.data + first, block.output.data + capacity + first,
                   static_cast<int>(block.frames)};
}

// The chain as written, one frame after another through every node's own tick.
void runFrameByFrame(BrisquelleState& state, const EchoBlock& piece) {
  const double coef = state.smoothingCoef;
  for (int i = 0; i < piece.frames; ++i) {
    // The smoothers step before anything reads them, so a frame already uses its own new values,
    // and the width node and line receive theirs before they tick.
    state.drySmoothed = echoSmoothingStep(state.dryTarget, state.drySmoothed, coef);
    state.wetSmoothed = echoSmoothingStep(state.wetTarget, state.wetSmoothed, coef);
    state.masterSmoothed = echoSmoothingStep(state.masterTarget, state.masterSmoothed, coef);
    state.widthSmoothed = echoSmoothingStep(state.widthTarget, state.widthSmoothed, coef);
    state.straightFeedbackSmoothed =
        echoSmoothingStep(state.straightFeedbackTarget, state.straightFeedbackSmoothed, coef);
    state.crossFeedbackSmoothed =
        echoSmoothingStep(state.crossFeedbackTarget, state.crossFeedbackSmoothed, coef);
    setStereoWidth(state.widthNode, state.widthSmoothed);
    setCrossFeedLineFeedback(state.line, state.straightFeedbackSmoothed,
                             state.crossFeedbackSmoothed);

    const double inL = echoInputSample(piece.inL[i]);
    const double inR = echoInputSample(piece.inR[i]);
    // This rounded mean serves both as the seed and as the ducking follower's input; inputs of 0.5
    // and 0.25 give 0.375.
    const double mono = kmath::float32((inL + inR) * 0.5);
    double feedL = inL;
    double feedR = inR;
    // Mode 0 feeds the line in stereo, SEED_LEFT puts the mean into the left side alone, and any
    // other value puts it into the right.
    if (state.seedMode == SEED_LEFT) {
      feedL = mono;
      feedR = 0;
    } else if (state.seedMode != 0) {
      feedL = 0;
      feedR = mono;
    }

    const StereoPair wet = crossFeedLineTick(state.line, feedL, feedR);
    const StereoPair wide = stereoWidthTick(state.widthNode, wet.left, wet.right);
    const double bL = reverbNodeTick(state.bloomL, wide.left);
    const double bR = reverbNodeTick(state.bloomR, wide.right);

    // The follower listens to the input, not the echoes, so ducking follows the incoming signal.
    const double level = envelopeFollowerTick(state.follower, mono);
    const double wetGain = echoWetGain(state.duckFloor, level, state.wetSmoothed);
    // The dry part takes the input as read, so seeding changes only what enters the line.
    double outL = (bL * wetGain) + (state.drySmoothed * inL);
    double outR = (bR * wetGain) + (state.drySmoothed * inR);

    // A stage that is off is not ticked, so its nodes keep their state until it is switched on
    // again or reset.
    if (state.verbOn != 0) {
      outL = reverbNodeTick(state.verbL, outL);
      outR = reverbNodeTick(state.verbR, outR);
    }
    if (state.satOn != 0) {
      outL = driveNodeTick(state.driveL, outL) * state.satTrim;
      outR = driveNodeTick(state.driveR, outR) * state.satTrim;
    }
    if (state.compOn != 0) {
      // Taken before either channel is overwritten, so both compressors get the same louder
      // magnitude: 0.2 and -0.8 give 0.8.
      const double detector = kmath::max(kmath::fabs(outL), kmath::fabs(outR));
      outL = dynamicsCompressorNodeTick(state.compressorL, outL, detector);
      outR = dynamicsCompressorNodeTick(state.compressorR, outR, detector);
    }
    piece.outL[i] = static_cast<float>(outL * state.masterSmoothed);
    piece.outR[i] = static_cast<float>(outR * state.masterSmoothed);
  }
}

// Stops at the first node that fails to initialise, leaving the state partly built; the caller
// must then discard it, as createState does.
bool buildNodes(BrisquelleState& state) {
  for (float& m : state.macros) m = 0.0f;
  if (!initCrossFeedLine(state.line, BRISQUELLE_SAMPLE_RATE, MAX_DELAY_SECONDS)) return false;
  state.widthNode = initStereoWidthNode(BRISQUELLE_SAMPLE_RATE);
  if (!initReverbNode(state.bloomL, BRISQUELLE_SAMPLE_RATE)) return false;
  // The right reverbs are set up with 49008 instead of 48000, a ratio of 1.021, so the two sides
  // are tuned differently.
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
  // One step's coefficient for a 0.02 second time constant: 48000 * 0.02 is 960 frames, and
  // exp(-1/960) is about 0.99896.
  state->smoothingCoef = kmath::float32(kmath::exp(-1 / (BRISQUELLE_SAMPLE_RATE * SMOOTH_SECONDS)));
  // Mode, attack and release are set once here, because reset clears only the follower's envelope.
  setEnvelopeFollowerMode(state->follower);
  setEnvelopeFollowerAttack(state->follower, DUCK_ATTACK_SECONDS);
  setEnvelopeFollowerRelease(state->follower, DUCK_RELEASE_SECONDS);
  reset(*state);
  return state;
}

// Null is accepted, since deleting a null pointer does nothing.
void destroyState(BrisquelleState* state) { delete state; }

bool prepare(BrisquelleState& state, const PrepareConfig& config) {
  // Cleared first, so a rejected configuration leaves the state unprepared and process refuses
  // blocks until a later prepare succeeds.
  state.prepared = false;
  const double rate = config.sampleRate;
  const bool accepted = rate - rate == 0 && rate == BRISQUELLE_SAMPLE_RATE &&
                        config.maxFrames == BRISQUELLE_MAX_FRAMES && config.inputChannels == 2 &&
                        config.outputChannels == 2;
  if (!accepted) return false;
  state.prepared = true;
  // This also puts the macros back to their defaults, so values set before prepare do not survive
  // it.
  reset(state);
  return true;
}

bool process(BrisquelleState& state, const AudioBlock& block) {
  if (!acceptsBlock(state, block)) return false;
  EchoBlock piece = echoBlockOf(block);
  // The choice is made once for the whole block, before either path changes the state.
  if (echoStagesHold(state, piece)) {
    runEchoStages(state, piece);
  } else {
    runFrameByFrame(state, piece);
  }
  return true;
}

bool processFrameByFrame(BrisquelleState& state, const AudioBlock& block) {
  if (!acceptsBlock(state, block)) return false;
  runFrameByFrame(state, echoBlockOf(block));
  return true;
}

// Clears the signal history and restores the default macros, but leaves prepared and the smoothing
// coefficient as they were.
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
  // Must follow the macro defaults and precede the copies below, which take the targets as they
  // then stand.
  applyMacros(state);
  // Starting each smoother on its target avoids a glide from old values in the first block.
  state.drySmoothed = state.dryTarget;
  state.wetSmoothed = state.wetTarget;
  state.masterSmoothed = state.masterTarget;
  state.widthSmoothed = state.widthTarget;
  state.straightFeedbackSmoothed = state.straightFeedbackTarget;
  state.crossFeedbackSmoothed = state.crossFeedbackTarget;
  // The width node and the line hold settings of their own, so the new values are passed on to
  // them here.
  setStereoWidth(state.widthNode, state.widthSmoothed);
  setCrossFeedLineFeedback(state.line, state.straightFeedbackSmoothed, state.crossFeedbackSmoothed);
}
