// The controller's end of the bridge protocol: each message the page posts, parsed and
// dispatched by its exact type.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "controller/controller_ids.h"
#include "controller/tarnu_controller.h"
#include "core/diagnostic_feed.h"
#include "core/json_writer.h"
#include "diagnostics/transport_json.h"
#include "params/parameter_conversion.h"

namespace tarnu {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr double kMaxFeedHz = 30.0;

// Parameter id whose path equals `path` byte for byte (an embedded zero byte never matches a
// prefix), or -1.
std::int32_t paramIdForPath(const std::string& path) {
  for (std::uint32_t i = 0; i < TARNU_PARAM_COUNT; ++i) {
    const char* own = TARNU_PARAMS[i].path;
    if (own && path.size() == std::strlen(own) && path.compare(0, path.size(), own) == 0)
      return static_cast<std::int32_t>(i);
  }
  return -1;
}

// The page's note as a printable int: truncated toward zero, held to the int32 range; a NaN
// names no note and prints as 0.
int noteNumber(double note) {
  if (std::isnan(note)) return 0;
  if (note >= 2147483647.0) return INT32_MAX;
  if (note <= -2147483648.0) return INT32_MIN;
  return static_cast<int>(note);
}

}  // namespace

void TarnuController::handleBridgeMessage(const char* data, std::size_t size) try {
  BridgeMessage message;
  if (!parseBridgeMessage(data, data ? size : 0, message)) {
    std::fprintf(stderr, "tarnu-plugin-shell: malformed bridge message (%zu bytes)\n", size);
    return;
  }
  const std::string& type = message.type;
  const auto action = static_cast<DiagnosticBridgeAction>(message.diagAction);

  if (type == "tarnu.ready") {
    sendHello();
    return;
  }
  if (action == DiagnosticBridgeAction::stimulus) {
    handleStimulus(message, message.stimulusKind);
    return;
  }
  if (action == DiagnosticBridgeAction::unsubscribe) {
    diagFeedMask = 0;
    diagFeedHz = 0;
    return;
  }
  if (action == DiagnosticBridgeAction::subscribe) {
    subscribeDiagnostics(message);
    return;
  }
  if (type == "tarnu.loadFactoryPreset" && !message.id.empty()) {
    loadFactoryPresetFromUi(message.id);
    return;
  }
  if (offerToBankControl(message)) return;
  if (type == "tarnu.setParam")
    setParamFromUi(message);
  else if (type == "tarnu.beginEdit")
    editGestureFromUi(message, true);
  else if (type == "tarnu.endEdit")
    editGestureFromUi(message, false);
  else if (type == "tarnu.getState")
    sendStateToUi();
  else if (type == "tarnu.setCcMap") {
    if (message.hasMap) adoptCcMap(message.map);
  } else if (type == "tarnu.setState") {
    if (message.hasState) restoreStateFromUi(message, size);
  } else if (type == "tarnu.noteOn" || type == "tarnu.noteOff") {
    std::fprintf(stderr, "tarnu-plugin-shell: bridge %s note=%d\n", type.c_str(),
                 noteNumber(message.note));
  }
} catch (...) {
}

void TarnuController::subscribeDiagnostics(const BridgeMessage& message) {
  diagFeedMask = message.feedMask;
  // Zero and below stay as given (the transport throttle reads them as 30 Hz); a NaN names no
  // rate and is kept as 0.
  diagFeedHz = std::isnan(message.hz) ? 0 : std::fmin(message.hz, kMaxFeedHz);
  replayLifecycle();
  if (haveTransport && bridgeSink && (diagFeedMask & kDiagnosticFeedTransport)) {
    std::string text;
    writeDiagnosticTransportJson(text, lastTransport);
    sendToUi(text);
    lastTransportSentMs = lifecycleLog.nowMs();
  }
  // The processor's next snapshot starts afresh.
  transportResetPending = true;
  haveTransport = false;
  pollTransport();
}

void TarnuController::loadFactoryPresetFromUi(const std::string& id) {
  for (std::uint32_t k = 0; k < TARNU_FACTORY_PRESET_COUNT; ++k) {
    const char* own = TARNU_FACTORY_PRESETS[k].id;
    if (!own || id.size() != std::strlen(own) || id.compare(0, id.size(), own) != 0) continue;
    const double v = static_cast<double>(k) / (TARNU_FACTORY_PRESET_COUNT - 1);
    beginEdit(FACTORY_PRESET_LIST_ID);
    setParamNormalized(FACTORY_PRESET_LIST_ID, v);
    performEdit(FACTORY_PRESET_LIST_ID, v);
    endEdit(FACTORY_PRESET_LIST_ID);
    return;
  }
}

bool TarnuController::offerToBankControl(const BridgeMessage& message) {
  // "tarnu.setPadOverrides", "tarnu.loadBankPreset", "tarnu.loadBank", "tarnu.pickFolder" and
  // "tarnu.getBankState".
  return bankControl.handleMessage(message);
}

void TarnuController::setParamFromUi(const BridgeMessage& message) {
  // A NaN names no value; the conversion would quietly turn it into the minimum.
  if (!message.hasValue || std::isnan(message.value)) return;
  const std::int32_t id = paramIdForPath(message.path);
  if (id < 0) return;
  const auto pid = static_cast<ParamID>(id);
  const double n = tarnu_param_normalize(TARNU_PARAMS[pid], message.value);
  lastUiParamId = id;
  lastUiParamValue = n;
  setParamNormalized(pid, n);
  performEdit(pid, n);
}

void TarnuController::editGestureFromUi(const BridgeMessage& message, bool begin) {
  const std::int32_t id = paramIdForPath(message.path);
  if (id < 0) return;
  std::uint16_t& open = openUiGestures[id];
  if (begin) {
    if (open < UINT16_MAX) ++open;
    beginEdit(static_cast<ParamID>(id));
  } else {
    if (open > 0) --open;
    endEdit(static_cast<ParamID>(id));
  }
}

void TarnuController::endOpenUiGestures() {
  for (ParamID id = 0; id < TARNU_PARAM_COUNT; ++id) {
    for (; openUiGestures[id] > 0; --openUiGestures[id]) endEdit(id);
  }
}

void TarnuController::sendStateToUi() {
  const std::string document = uiStateDocument();
  presetState.lastStateBytes = static_cast<std::int64_t>(document.size());
  DiagnosticLifecycleEvent& event = recordLifecycle(DiagnosticLifecycleKind::StateSaved, -1);
  event.addNumber("stateBytes", static_cast<double>(document.size()));
  event.addString("source", "ui");
  publishLastLifecycle();
  if (!bridgeSink) return;
  std::string text;
  JsonWriter(text)
      .beginObject()
      .key("type")
      .string("tarnu.state")
      .key("state")
      .json(document)
      .endObject();
  sendToUi(text);
}

void TarnuController::restoreStateFromUi(const BridgeMessage& message, std::size_t size) {
  const StateChunk& state = message.state;
  for (ParamID i = 0; i < TARNU_PARAM_COUNT; ++i) {
    // A NaN names no value: the parameter keeps the one it has.
    if (!state.paramSet[i] || std::isnan(state.params[i])) continue;
    const double n = tarnu_param_normalize(TARNU_PARAMS[i], state.params[i]);
    beginEdit(i);
    setParamNormalized(i, n);
    performEdit(i, n);
    endEdit(i);
  }
  if (state.hasCcMap) adoptCcMap(state.ccMap);
  // The page's pads reach the processor first; the bank control keeps them only once it has them.
  const SamplerPadOverrides pads = state.hasSampler ? state.pads : SamplerPadOverrides{};
  if (bankBridge.applyPadOverrides(pads)) bankControl.adoptRestoredPadOverrides(pads);
  sendBankState("restore");
  DiagnosticLifecycleEvent& event = recordLifecycle(DiagnosticLifecycleKind::StateRestored, -1);
  event.addNumber("stateBytes", static_cast<double>(size));
  event.addString("source", "ui");
  publishLastLifecycle();
}

}  // namespace tarnu
