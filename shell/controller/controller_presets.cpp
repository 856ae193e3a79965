// Parameter sets from the host, the program change, factory presets and the dirty flag.
#include <cmath>
#include <cstring>

#include "controller/controller_ids.h"
#include "controller/tarnu_controller.h"

namespace tarnu {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

void copyBounded(char (&out)[96], const char* text) {
  std::memset(out, 0, sizeof out);
  if (text) std::strncpy(out, text, sizeof out - 1);
}

}  // namespace

tresult PLUGIN_API TarnuController::setParamNormalized(ParamID id, ParamValue value) try {
  // The SDK parameter clamps but would keep a NaN, and every reader downstream expects 0..1.
  if (std::isnan(value)) return kInvalidArgument;
  const tresult result = EditControllerEx1::setParamNormalized(id, value);
  if (result != kResultOk) return result;
  if (id == FACTORY_PRESET_LIST_ID) {
    // The host holds the program change and hands it to the processor, which applies the
    // same preset itself: no edit goes back. The host re-reads the values at the next tick,
    // outside this call (some hosts hold a lock here that their restart handling takes).
    applyFactoryPreset(factoryPresetForProgram(value));
    requestRestart(kParamValuesChanged);
    return result;
  }
  reportUnlessEcho(id, value);
  return result;
} catch (...) {
  return kInternalError;
}

void TarnuController::requestRestart(int32 flags) {
  if (componentHandler) pendingRestartFlags |= flags;
}

void TarnuController::sendPendingRestart() {
  const int32 flags = pendingRestartFlags;
  pendingRestartFlags = 0;
  if (flags && componentHandler) componentHandler->restartComponent(flags);
}

void TarnuController::reportUnlessEcho(ParamID id, double normalized) {
  if (static_cast<std::int64_t>(id) == lastUiParamId && normalized == lastUiParamValue) {
    lastUiParamId = -1;
    return;
  }
  sendParamChanged(id, normalized);
}

void TarnuController::applyFactoryPreset(std::uint32_t row) {
  if (row >= TARNU_FACTORY_PRESET_COUNT) return;
  const tarnu_factory_preset& preset = TARNU_FACTORY_PRESETS[row];
  if (!preset.values) return;
  copyBounded(presetState.currentId, preset.id);
  copyBounded(presetState.currentName, preset.name);
  std::memcpy(presetBaseline, preset.values, sizeof presetBaseline);
  presetBaselineValid = true;

  DiagnosticLifecycleEvent& event = recordLifecycle(DiagnosticLifecycleKind::PresetLoaded, -1);
  event.addString("id", presetState.currentId);
  event.addString("name", presetState.currentName);
  event.addNumber("index", row);
  event.addString("origin", "factory");
  publishLastLifecycle();

  // No id: no sound-pack preset is selected.
  sendPresetLoadedToProcessor(nullptr, 0);

  // The controller's own values and the page; the processor takes the preset from the host's
  // program change.
  for (ParamID i = 0; i < TARNU_PARAM_COUNT; ++i) {
    const double v = preset.values[i];
    EditControllerEx1::setParamNormalized(i, v);
    sendParamChanged(i, v);
  }
}

bool TarnuController::presetDirty() {
  if (!presetBaselineValid) return false;
  for (ParamID i = 0; i < TARNU_PARAM_COUNT; ++i)
    if (getParamNormalized(i) != presetBaseline[i]) return true;
  return false;
}

void TarnuController::refreshPresetState() {
  presetState.factoryCount = TARNU_FACTORY_PRESET_COUNT;
  presetState.dirty = presetDirty() ? 1 : 0;
  presetState.userPresetsSupported = 0;
  // No bank is compiled in, so the bank facts stay cleared.
  presetState.bank = BankFacts{};
}

}  // namespace tarnu
