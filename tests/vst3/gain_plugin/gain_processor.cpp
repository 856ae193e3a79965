// Test gain processor: gain steps exactly at each parameter point's sample offset.
#include "gain_processor.h"

#include <cstring>

#include "base/source/fstring.h"
#include "gain_ids.h"
#include "gain_wire.h"
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

namespace gain {

using namespace Steinberg;
using namespace Steinberg::Vst;

GainProcessor::GainProcessor() { setControllerClass(kControllerUid); }

FUnknown* GainProcessor::createInstance(void*) {
  return static_cast<IAudioProcessor*>(new GainProcessor());
}

tresult PLUGIN_API GainProcessor::initialize(FUnknown* context) {
  const tresult result = AudioEffect::initialize(context);
  if (result != kResultOk) return result;
  addAudioInput(STR16("Stereo In"), SpeakerArr::kStereo);
  addAudioOutput(STR16("Stereo Out"), SpeakerArr::kStereo);
  return kResultOk;
}

tresult PLUGIN_API GainProcessor::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                     SpeakerArrangement* outputs, int32 numOuts) {
  if (!inputs || !outputs || numIns != 1 || numOuts != 1 || inputs[0] != SpeakerArr::kStereo ||
      outputs[0] != SpeakerArr::kStereo)
    return kResultFalse;
  return AudioEffect::setBusArrangements(inputs, numIns, outputs, numOuts);
}

tresult PLUGIN_API GainProcessor::process(ProcessData& data) {
  IParamValueQueue* gainQueue = nullptr;
  if (data.inputParameterChanges) {
    const int32 count = data.inputParameterChanges->getParameterCount();
    for (int32 i = 0; i < count; ++i) {
      IParamValueQueue* queue = data.inputParameterChanges->getParameterData(i);
      if (queue && queue->getParameterId() == kGainId) gainQueue = queue;
    }
  }
  const int32 points = gainQueue ? gainQueue->getPointCount() : 0;
  int32 nextPoint = 0;
  auto takePointsUpTo = [&](int32 frame) {
    while (nextPoint < points) {
      int32 offset = 0;
      ParamValue value = 0;
      if (gainQueue->getPoint(nextPoint, offset, value) != kResultOk || offset > frame) break;
      gain = value;
      ++nextPoint;
    }
  };

  if (data.numSamples <= 0) {
    takePointsUpTo(0x7fffffff);
    return kResultOk;
  }
  if (data.numOutputs < 1 || !data.outputs || !data.outputs[0].channelBuffers32)
    return kResultFalse;
  AudioBusBuffers& out = data.outputs[0];
  const AudioBusBuffers* in = data.numInputs > 0 && data.inputs ? &data.inputs[0] : nullptr;
  for (int32 frame = 0; frame < data.numSamples; ++frame) {
    takePointsUpTo(frame);
    for (int32 ch = 0; ch < out.numChannels; ++ch) {
      const float x = in && ch < in->numChannels && in->channelBuffers32
                          ? in->channelBuffers32[ch][frame]
                          : 0.0f;
      out.channelBuffers32[ch][frame] = static_cast<float>(x * gain);
    }
  }
  takePointsUpTo(0x7fffffff);
  out.silenceFlags = 0;
  return kResultOk;
}

tresult PLUGIN_API GainProcessor::getState(IBStream* state) {
  if (!state) return kInvalidArgument;
  char bytes[kStateSize];
  std::memcpy(bytes, kStateTag, 4);
  std::memcpy(bytes + 4, &gain, 8);
  std::memcpy(bytes + 12, &lastPing, 8);
  int32 written = 0;
  return state->write(bytes, kStateSize, &written) == kResultOk && written == kStateSize
             ? kResultOk
             : kResultFalse;
}

tresult PLUGIN_API GainProcessor::setState(IBStream* state) {
  if (!state) return kInvalidArgument;
  char bytes[kStateSize];
  if (!readStateBlock(*state, bytes)) return kResultFalse;
  std::memcpy(&gain, bytes + 4, 8);
  std::memcpy(&lastPing, bytes + 12, 8);
  return kResultOk;
}

tresult PLUGIN_API GainProcessor::notify(IMessage* message) {
  if (!isMessage(message, kPingMessage)) return AudioEffect::notify(message);
  double value = 0;
  if (messageValue(message, value)) lastPing = value;
  if (IPtr<IMessage> reply = owned(allocateMessage())) {
    reply->setMessageID(kPongMessage);
    reply->getAttributes()->setFloat(kValueAttr, lastPing);
    sendMessage(reply);
  }
  return kResultOk;
}

}  // namespace gain
