// Processor buses, configuration calls and the audio-thread block callback.
#include "processor/tarnu_processor.h"

#include <cmath>

#include "params/factory_program.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "processor/plugin_ids.h"

namespace tarnu {

using namespace Steinberg;
using namespace Steinberg::Vst;

TarnuProcessor::TarnuProcessor() { setControllerClass(kControllerUid); }

TarnuProcessor::~TarnuProcessor() = default;

FUnknown* TarnuProcessor::createInstance(void*) {
  return static_cast<IAudioProcessor*>(new TarnuProcessor());
}

tresult PLUGIN_API TarnuProcessor::initialize(FUnknown* context) try {
  tresult result = AudioEffect::initialize(context);
  if (result != kResultOk) return result;
  addAudioInput(STR16("Stereo In"), SpeakerArr::kStereo);
  addAudioOutput(STR16("Stereo Out"), SpeakerArr::kStereo);
  // The engine has no event buses in either direction; note events a host sends anyway are
  // queued and refused by the kernel.
  return kResultOk;
} catch (...) {
  return kInternalError;
}

tresult PLUGIN_API TarnuProcessor::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                      SpeakerArrangement* outputs,
                                                      int32 numOuts) try {
  if (!inputs || !outputs || numIns != 1 || numOuts != 1 || inputs[0] != SpeakerArr::kStereo ||
      outputs[0] != SpeakerArr::kStereo)
    return kResultFalse;
  tresult result = AudioEffect::setBusArrangements(inputs, numIns, outputs, numOuts);
  if (result != kResultOk) return result;
  refreshHostFacts();
  return kResultOk;
} catch (...) {
  return kInternalError;
}

tresult PLUGIN_API TarnuProcessor::canProcessSampleSize(int32 symbolicSampleSize) {
  return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API TarnuProcessor::setupProcessing(ProcessSetup& setup) try {
  tresult result = AudioEffect::setupProcessing(setup);
  if (result != kResultOk) return result;
  // A kernel instance is held only while active: activation builds it. A host that sets up an
  // active processor gets a fresh one at once.
  const bool ok = active ? engine.setup(setup.sampleRate, setup.maxSamplesPerBlock)
                         : engine.configure(setup.sampleRate, setup.maxSamplesPerBlock);
  if (!ok) {
    sendRuntimeDiagnostics(true);
    return kResultFalse;
  }
  refreshHostFacts();
  return kResultOk;
} catch (...) {
  return kInternalError;
}

tresult PLUGIN_API TarnuProcessor::setActive(TBool state) try {
  if (state && !engine.setup(processSetup.sampleRate, processSetup.maxSamplesPerBlock)) {
    sendRuntimeDiagnostics(true);
    return kResultFalse;
  }
  tresult result = AudioEffect::setActive(state);
  if (result != kResultOk) return result;
  active = state != 0;
  if (!active) engine.releaseInstance();
  refreshHostFacts();
  return kResultOk;
} catch (...) {
  return kInternalError;
}

tresult PLUGIN_API TarnuProcessor::setProcessing(TBool state) try {
  // Processing needs the kernel instance that a successful activation built.
  if (state && !engine.ready) return kResultFalse;
  return AudioEffect::setProcessing(state);
} catch (...) {
  return kInternalError;
}

// 0 at 48000 Hz; otherwise the converter's 16 host frames plus 20 kernel frames.
uint32 PLUGIN_API TarnuProcessor::getLatencySamples() {
  return static_cast<uint32>(engine.latencySamples());
}

uint32 PLUGIN_API TarnuProcessor::getTailSamples() { return kInfiniteTail; }

void TarnuProcessor::queueParameterChanges(IParameterChanges* changes) {
  if (!changes) return;
  int32 queues = changes->getParameterCount();
  for (int32 q = 0; q < queues; ++q) {
    IParamValueQueue* queue = changes->getParameterData(q);
    if (!queue) continue;
    const ParamID id = queue->getParameterId();
    const bool program = id == FACTORY_PRESET_LIST_ID;
    // Other ids past the table carry nothing for us.
    if (id >= TARNU_PARAM_COUNT && !program) continue;
    const int32 points = queue->getPointCount();
    for (int32 p = 0; p < points; ++p) {
      int32 offset = 0;
      ParamValue value = 0;
      if (queue->getPoint(p, offset, value) != kResultOk) continue;
      // A NaN names no preset: the controller refuses it too, so both halves stay as they are.
      if (program) {
        if (!std::isnan(value)) queueFactoryPreset(factoryPresetForProgram(value), offset);
      } else
        engine.pushParamNormalized(id, value, offset);
    }
  }
}

// The host's program change: the preset's values at the point's offset, the same normalized
// values the controller takes, on the road of every other parameter point.
void TarnuProcessor::queueFactoryPreset(uint32 row, int32 offset) {
  const double* values = TARNU_FACTORY_PRESETS[row].values;
  if (!values) return;
  for (ParamID i = 0; i < TARNU_PARAM_COUNT; ++i) engine.pushParamNormalized(i, values[i], offset);
}

void TarnuProcessor::queueNoteEvents(IEventList* events) {
  if (!events) return;
  int32 count = events->getEventCount();
  for (int32 i = 0; i < count; ++i) {
    Event e{};
    if (events->getEvent(i, e) != kResultOk) continue;
    if (e.type == Event::kNoteOnEvent) {
      if (e.noteOn.velocity > 0)
        engine.pushNoteOn(e.noteOn.pitch, e.noteOn.velocity, e.sampleOffset);
      else
        engine.pushNoteOff(e.noteOn.pitch, e.sampleOffset);
    } else if (e.type == Event::kNoteOffEvent) {
      engine.pushNoteOff(e.noteOff.pitch, e.sampleOffset);
    }
  }
}

tresult PLUGIN_API TarnuProcessor::process(ProcessData& data) try {
  if (data.symbolicSampleSize != kSample32) return kResultFalse;
  queueParameterChanges(data.inputParameterChanges);
  queueNoteEvents(data.inputEvents);

  if (data.numSamples <= 0) {
    // The flush stores the values for the state and drops the block's points; queueing
    // them again sends them to the kernel with the next block, once.
    engine.processBlock(nullptr, 0, nullptr, 0, 0);
    queueParameterChanges(data.inputParameterChanges);
    return kResultOk;
  }

  if (data.numOutputs < 1 || !data.outputs || !data.outputs[0].channelBuffers32 ||
      data.outputs[0].numChannels < 1)
    return kResultFalse;

  float** inputs = nullptr;
  int32 inputChannels = 0;
  if (data.numInputs > 0 && data.inputs) {
    inputs = data.inputs[0].channelBuffers32;
    inputChannels = data.inputs[0].numChannels;
  }
  AudioBusBuffers& out = data.outputs[0];
  engine.processBlock(inputs, inputChannels, out.channelBuffers32, out.numChannels,
                      data.numSamples);

  uint64 silence = 0;
  int32 flagged = out.numChannels < 63 ? out.numChannels : 63;
  for (int32 c = 0; c < flagged; ++c) {
    const float* channel = out.channelBuffers32[c];
    bool silent = true;
    if (channel) {
      for (int32 i = 0; i < data.numSamples; ++i) {
        if (channel[i] != 0.0f) {
          silent = false;
          break;
        }
      }
    }
    if (silent) silence |= uint64(1) << c;
  }
  out.silenceFlags = silence;

  return engine.processFailed ? kResultFalse : kResultOk;
} catch (...) {
  return kInternalError;
}

}  // namespace tarnu
