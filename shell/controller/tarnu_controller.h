// The plug-in's VST 3 edit controller: the 25 parameters, the root unit and the factory-preset
// program list, MIDI CC assignment, state, peer messages with the processor, lifecycle events,
// the cadence clock that polls the processor, and the far end of the editor's bridge.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "public.sdk/source/vst/vsteditcontroller.h"

#include "banks/bank_control.h"
#include "controller/bank_bridge.h"
#include "diagnostics/host_facts.h"
#include "diagnostics/lifecycle_log.h"
#include "diagnostics/preset_facts.h"
#include "diagnostics/transport_fact.h"
#include "documents/bridge_message.h"
#include "documents/cc_map.h"
#include "editor/bridge_host.h"
#include "params/parameter_table.h"

namespace tarnu {

class TarnuController : public Steinberg::Vst::EditControllerEx1,
                        public Steinberg::Vst::IMidiMapping,
                        public BridgeHost {
 public:
  using BridgeSink = BridgeHost::BridgeSink;
  // The bank control's way to the page, the host and the processor.
  using BankBridge = tarnu::BankBridge;

  TarnuController();
  ~TarnuController() override;

  // The factory's create function; the result carries one reference.
  static Steinberg::FUnknown* createInstance(void* context);

  // ComponentBase / IEditController
  Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
  Steinberg::tresult PLUGIN_API terminate() override;
  Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;
  Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* stream) override;
  Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* stream) override;
  Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* stream) override;
  Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID id,
                                                   Steinberg::Vst::ParamValue value) override;
  Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;

  // IMidiMapping
  Steinberg::tresult PLUGIN_API getMidiControllerAssignment(
      Steinberg::int32 busIndex, Steinberg::int16 channel,
      Steinberg::Vst::CtrlNumber midiControllerNumber, Steinberg::Vst::ParamID& id) override;

  // Presets and host identity.
  void applyFactoryPreset(std::uint32_t row);
  bool presetDirty();
  void refreshPresetState();
  void captureHostIdentity(Steinberg::FUnknown* context);

  // Restart requests wait for the next cadence tick on the UI thread: never sent from inside
  // a host's call into the controller. Nothing is kept without a component handler.
  void requestRestart(Steinberg::int32 flags);
  Steinberg::int32 pendingRestarts() const { return pendingRestartFlags; }

  // Cadence clock and its tick.
  void startCadenceClock();
  void stopCadenceClock();
  void tickCadence();
  void pollTransport();
  void drainProcessorFeeds();
  void sendResetCounters();
  double cadenceIntervalSeconds() const;

  // Lifecycle events: callers add their detail fields to the recorded event, then publish.
  DiagnosticLifecycleEvent& recordLifecycle(DiagnosticLifecycleKind kind, std::int64_t frame);
  void publishLastLifecycle();
  void emitLifecycle(DiagnosticLifecycleKind kind, std::int64_t frame);

  // What the controller adopts from state, the page and the processor.
  void adoptCcMap(const CcMap& map);
  void adoptHostFacts(const HostFacts& facts);
  void adoptTransportFact(const TransportFact& fact);

  // Hooks this product leaves empty: a processor's signal feed, the host's tempo, diagnostic
  // stimuli from the page and reports to the processor. A stimulus applies no preset here.
  void adoptSignalMessage(const void* data, Steinberg::uint32 size);
  void bridgeHostTempo(const TransportFact& fact);
  void handleStimulus(const BridgeMessage& stimulus, const std::string& kind);
  void sendStimulusToProcessor(const BridgeMessage& stimulus);
  void sendDiagnosticReport();
  bool applyPresetStimulus(const BridgeMessage& stimulus);
  // The bank control's state to the page, with a reason and optionally an error and the id asked
  // for.
  void sendBankState(const char* reason, const char* errorCode = nullptr,
                     const char* requestedId = nullptr);

  // Peer messages to the processor; skipped when no message object can be had.
  void sendCcMapToProcessor();
  void sendPresetLoadedToProcessor(const void* bytes, Steinberg::uint32 size);

  // BridgeHost: the page's messages in, and the editor's comings and goings.
  void handleBridgeMessage(const char* data, std::size_t size) override;
  void setBridgeSink(BridgeSink sink) override;
  void onEditorOpened() override;
  void onEditorClosed() override;
  void onEditorError(const char* reason) override;

  // The page's side: outgoing bridge texts go through the sink, dropped while it is empty.
  void sendToUi(const std::string& text);
  void sendHello();
  void sendParamChanged(Steinberg::Vst::ParamID id, double normalized);
  void replayLifecycle();

  // Read-only views for diagnostics and tests.
  const HostFacts& currentHostFacts() const { return hostFacts; }
  const PresetStateFacts& currentPresetState() const { return presetState; }
  const DiagnosticLifecycleLog& lifecycle() const { return lifecycleLog; }
  const CcMap& currentCcMap() const { return ccMap; }
  bool hasCustomCcMap() const { return ccMapCustom; }
  const std::string& currentRuntimeHealthReport() const { return runtimeHealthReport; }
  bool isCadenceClockRunning() const { return cadenceClock != nullptr; }
  bool isTransportResetPending() const { return transportResetPending; }
  bool hasSentHello() const { return helloSent; }
  std::uint32_t diagnosticFeedMask() const { return diagFeedMask; }
  double diagnosticFeedHz() const { return diagFeedHz; }

  OBJ_METHODS(TarnuController, EditControllerEx1)
  DEFINE_INTERFACES
  DEF_INTERFACE(Steinberg::Vst::IMidiMapping)
  END_DEFINE_INTERFACES(EditControllerEx1)
  REFCOUNT_METHODS(EditControllerEx1)

 private:
  // Builds and sends one peer message with a binary "json" attribute.
  void sendJsonToProcessor(const char* id, const void* bytes, Steinberg::uint32 size);
  void sendIdOnlyToProcessor(const char* id);
  // The restart requests collected since the last tick, in one call.
  void sendPendingRestart();
  void adoptRuntimeHealthReport(const void* bytes, Steinberg::uint32 size);
  void adoptLifecycleName(const void* bytes, Steinberg::uint32 size);
  // Reports a parameter set from outside the page, unless it is the page's own edit coming back.
  void reportUnlessEcho(Steinberg::Vst::ParamID id, double normalized);

  // Bridge message handling, one concern each.
  void subscribeDiagnostics(const BridgeMessage& message);
  void loadFactoryPresetFromUi(const std::string& id);
  // The bank messages' one way in; true when the bank control took the message.
  bool offerToBankControl(const BridgeMessage& message);
  void setParamFromUi(const BridgeMessage& message);
  void editGestureFromUi(const BridgeMessage& message, bool begin);
  // Ends at the host every gesture the page began and has not ended: a page that went away
  // mid-drag or mid-burst never will.
  void endOpenUiGestures();
  void sendStateToUi();
  void restoreStateFromUi(const BridgeMessage& message, std::size_t size);
  // The state document the page gets for "tarnu.getState".
  std::string uiStateDocument();
  // The pad overrides that state document carries; null while there are none.
  const SamplerPadOverrides* uiPadOverrides() const;

  friend BankBridge;

  BankBridge bankBridge{*this};
  BankControl bankControl{&bankBridge};
  BridgeSink bridgeSink;
  std::int32_t lastUiParamId = -1;
  // Gestures the page has begun and not yet ended, per parameter id.
  std::uint16_t openUiGestures[TARNU_PARAM_COUNT] = {};
  double lastUiParamValue = -1.0;
  CcMap ccMap;
  bool ccMapCustom = false;
  std::string runtimeHealthReport;
  HostFacts hostFacts;
  bool helloSent = false;
  std::uint32_t hostChangeSeq = 0;
  PresetStateFacts presetState;
  double presetBaseline[TARNU_PARAM_COUNT] = {};
  bool presetBaselineValid = false;
  std::uint32_t diagFeedMask = 0;
  double diagFeedHz = 0;
  DiagnosticLifecycleLog lifecycleLog;
  TransportFact lastTransport;
  bool haveTransport = false;
  double lastTransportSentMs = -1;
  bool transportResetPending = false;
  void* cadenceClock = nullptr;
  Steinberg::int32 pendingRestartFlags = 0;
  double lastTempo = 0;
  std::int32_t lastNumerator = 0;
  std::int32_t lastDenominator = 0;
};

}  // namespace tarnu
