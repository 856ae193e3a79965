// The host-facing VST 3 audio processor: buses, configuration, per-block processing, state and
// the peer messages from the controller. It owns the kernel engine by value.
#pragma once

#include <string>

#include "pluginterfaces/vst/ivstevents.h"
#include "vst3/audio_effect.h"

#include "diagnostics/host_facts.h"
#include "diagnostics/transport_ring.h"
#include "documents/cc_map.h"
#include "documents/pad_overrides.h"
#include "documents/state_chunk.h"
#include "processor/kernel_engine.h"

namespace tarnu {

class TarnuProcessor : public vst3::AudioEffect {
 public:
  TarnuProcessor();
  ~TarnuProcessor() override;

  static Steinberg::FUnknown* createInstance(void* context);

  Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
  Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;
  Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;
  Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* stream) override;
  Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* stream) override;
  Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                   Steinberg::int32 numIns,
                                                   Steinberg::Vst::SpeakerArrangement* outputs,
                                                   Steinberg::int32 numOuts) override;
  Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
  Steinberg::uint32 PLUGIN_API getLatencySamples() override;
  Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
  Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
  Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
  // An echo rings on while its feedback lasts, so hosts must not cut it off.
  Steinberg::uint32 PLUGIN_API getTailSamples() override;

 private:
  void refreshHostFacts();
  void captureHostFacts(HostFacts& facts);
  void sendRuntimeDiagnostics(bool failed);
  // Sends one peer message whose binary attribute "json" holds the bytes; nothing when the
  // host gives no message object.
  void sendJsonMessage(const char* id, const void* bytes, Steinberg::uint32 size);
  void queueParameterChanges(Steinberg::Vst::IParameterChanges* changes);
  void queueFactoryPreset(Steinberg::uint32 row, Steinberg::int32 offset);
  void queueNoteEvents(Steinberg::Vst::IEventList* events);

  // Runtime-bank road (runtime_bank_publication.h); each load is followed by a health report.
  // A restored state that names a runtime bank loads it here; the bank facts end up empty.
  void restoreRuntimeBank(const StateChunk& chunk);
  // Answers "tarnu.loadRuntimeBank" with "tarnu.runtimeBankResult".
  void answerRuntimeBankRequest(Steinberg::Vst::IMessage* message);

  // Peer-message handlers (main thread).
  void adoptPresetId(Steinberg::Vst::IMessage* message);
  void adoptCcMap(Steinberg::Vst::IMessage* message);
  void adoptPadOverrides(Steinberg::Vst::IMessage* message);

  // Hooks that this product leaves empty: no lifecycle, MIDI, transport or signal feeds leave
  // the processor.
  void publishLifecycle(const char*) {}
  void captureMidiIn(const Steinberg::Vst::Event&) {}
  void captureMidiOut(const Steinberg::Vst::Event&) {}
  void drainInjectedMidi(Steinberg::int32) {}
  void captureTransportFact(const Steinberg::Vst::ProcessData&) {}
  void drainTransportToController() {}
  void drainSignalFeedsToController() {}
  // The engine produces no MIDI output, so there is nothing to hand to the host.
  void drainMidiOutputEvents(Steinberg::Vst::IEventList*) {}

  // Facts of the last runtime bank request and the last sound-pack preset report.
  std::string bankSource;
  std::string bankLocator;
  std::string bankSha256;
  std::string bankInstrument;
  std::string bankPresetId;

  KernelEngine engine;
  bool active = false;
  CcMap ccMap;
  bool ccMapValid = false;
  HostFacts hostFacts;
  DiagnosticTransportRing transportRing;
};

}  // namespace tarnu
