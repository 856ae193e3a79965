// Drives the processor of the built bundle as a host does, with a recording peer in the
// controller's place, so tests see every message the processor sends.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "host/host_application.h"
#include "host/module.h"
#include "host/parameter_changes.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "public.sdk/source/common/memorystream.h"
#include "recording_peer.h"

namespace component_test {

using namespace Steinberg;
using namespace Steinberg::Vst;

using tarnu_test::PeerMessage;
using tarnu_test::RecordingPeer;

// One processor from the bundle, initialised and connected to a RecordingPeer.
class ProcessorRig {
 public:
  tarnu::host::Module module;
  tarnu::host::HostApplication host;
  RecordingPeer peer;
  IComponent* component = nullptr;
  IAudioProcessor* audio = nullptr;
  IConnectionPoint* point = nullptr;
  tarnu::host::ParameterChanges changes{64, 4096};
  std::string error;

  ~ProcessorRig() { close(); }

  bool open() {
    if (!module.open(TARNU_BUNDLE_PATH)) return fail(module.error());
    const tarnu::host::ModuleClassInfo* info = module.findClass(kVstAudioEffectClass);
    if (!info) return fail("no processor class");
    component = module.create<IComponent>(info->cid);
    if (!component || component->initialize(&host) != kResultOk)
      return fail("processor does not initialise");
    if (component->queryInterface(IAudioProcessor::iid, reinterpret_cast<void**>(&audio)) !=
            kResultOk ||
        component->queryInterface(IConnectionPoint::iid, reinterpret_cast<void**>(&point)) !=
            kResultOk)
      return fail("processor lacks an interface");
    point->connect(&peer);
    return true;
  }

  // Hosts switch on the buses they use before they set up.
  void activateBuses() {
    component->activateBus(kAudio, kInput, 0, true);
    component->activateBus(kAudio, kOutput, 0, true);
  }

  // Stereo in and out, set up and active at the given rate and block size.
  bool start(double rate, int32 maxBlock) {
    SpeakerArrangement in = SpeakerArr::kStereo, out = SpeakerArr::kStereo;
    activateBuses();
    return audio->setBusArrangements(&in, 1, &out, 1) == kResultOk &&
           setup(rate, maxBlock) == kResultOk && component->setActive(true) == kResultOk &&
           audio->setProcessing(true) == kResultOk;
  }

  tresult setup(double rate, int32 maxBlock, int32 mode = kRealtime, int32 size = kSample32) {
    ProcessSetup s{mode, size, maxBlock, rate};
    return audio->setupProcessing(s);
  }

  // One block on bus 0 each way with the queued parameter changes, which are then cleared.
  // Null `in` sends no input bus; `outChannels` 0 sends no output bus.
  tresult process(int32 frames, float** in, int32 inChannels, float** out, int32 outChannels,
                  int32 sampleSize = kSample32) {
    AudioBusBuffers inBus{}, outBus{};
    inBus.numChannels = inChannels;
    inBus.channelBuffers32 = in;
    outBus.numChannels = outChannels;
    outBus.channelBuffers32 = out;
    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = sampleSize;
    data.numSamples = frames;
    data.numInputs = in ? 1 : 0;
    data.inputs = in ? &inBus : nullptr;
    data.numOutputs = outChannels > 0 ? 1 : 0;
    data.outputs = outChannels > 0 ? &outBus : nullptr;
    data.inputParameterChanges = &changes;
    tresult r = audio->process(data);
    changes.clear();
    lastSilenceFlags = outBus.silenceFlags;
    return r;
  }

  std::string state() {
    MemoryStream stream;
    if (component->getState(&stream) != kResultOk) return "<getState failed>";
    return std::string(stream.getData(), size_t(stream.getSize()));
  }

  tresult restore(const std::string& text) {
    MemoryStream stream;
    int32 written = 0;
    stream.write(const_cast<char*>(text.data()), int32(text.size()), &written);
    stream.seek(0, IBStream::kIBSeekSet, nullptr);
    return component->setState(&stream);
  }

  // Sends the processor one peer message as the controller would.
  tresult send(const char* id, const std::string* json) {
    IMessage* message = nullptr;
    TUID cid, iid;
    std::memcpy(cid, IMessage::iid, sizeof(TUID));
    std::memcpy(iid, IMessage::iid, sizeof(TUID));
    host.createInstance(cid, iid, reinterpret_cast<void**>(&message));
    message->setMessageID(id);
    if (json) message->getAttributes()->setBinary("json", json->data(), uint32(json->size()));
    tresult r = point->notify(message);
    message->release();
    return r;
  }

  void close() {
    if (component) {
      component->setActive(false);
      if (point) point->disconnect(&peer);
      component->terminate();
      if (point) point->release();
      if (audio) audio->release();
      component->release();
    }
    component = nullptr;
    audio = nullptr;
    point = nullptr;
    module.close();
  }

  uint64 lastSilenceFlags = 0;

 private:
  bool fail(const std::string& why) {
    error = why;
    return false;
  }
};

// Planar stereo buffers of a fixed size.
struct StereoBuffers {
  std::vector<float> left, right;
  float* channels[2];
  explicit StereoBuffers(size_t frames, float value = 0.0f)
      : left(frames, value), right(frames, value), channels{left.data(), right.data()} {}
};

}  // namespace component_test
