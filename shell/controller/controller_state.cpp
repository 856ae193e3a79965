// State streams: the processor's state restored on the controller side, and the controller's
// own small document of CC map and pad overrides.
#include <cmath>
#include <string>

#include "pluginterfaces/base/ibstream.h"

#include "controller/controller_state_document.h"
#include "controller/tarnu_controller.h"
#include "documents/state_document.h"
#include "params/parameter_conversion.h"
#include "vst3/state_stream.h"

namespace tarnu {

using namespace Steinberg;
using namespace Steinberg::Vst;

tresult PLUGIN_API TarnuController::setComponentState(IBStream* stream) try {
  std::string text;
  if (!stream || !vst3::readWholeState(stream, text)) return kResultFalse;
  StateChunk chunk;
  if (!parseStateJson(text.data(), text.size(), chunk)) return kResultFalse;
  presetState.lastStateBytes = static_cast<std::int64_t>(text.size());

  for (ParamID i = 0; i < TARNU_PARAM_COUNT; ++i) {
    // A NaN names no value: the parameter keeps the one it has.
    if (!chunk.paramSet[i] || std::isnan(chunk.params[i])) continue;
    // Continuous rule, clamped; no step snapping.
    const double n = tarnu_param_normalize(TARNU_PARAMS[i], chunk.params[i]);
    if (EditControllerEx1::setParamNormalized(i, n) == kResultOk) reportUnlessEcho(i, n);
  }
  if (chunk.hasCcMap) adoptCcMap(chunk.ccMap);
  // The processor has the same pads from its own state; no peer message for them.
  bankControl.adoptRestoredPadOverrides(chunk.hasSampler ? chunk.pads : SamplerPadOverrides{});
  sendBankState("restore");

  DiagnosticLifecycleEvent& event = recordLifecycle(DiagnosticLifecycleKind::StateRestored, -1);
  event.addNumber("stateBytes", static_cast<double>(text.size()));
  event.addString("source", "component");
  publishLastLifecycle();
  return kResultOk;
} catch (...) {
  return kInternalError;
}

tresult PLUGIN_API TarnuController::setState(IBStream* stream) try {
  std::string text;
  if (!stream || !vst3::readWholeState(stream, text)) return kResultFalse;
  if (text.empty()) return kResultOk;
  StateChunk chunk;
  if (!parseStateJson(text.data(), text.size(), chunk)) return kResultFalse;
  // Parameter values belong to the component state; the CC map and pad overrides are the
  // controller's.
  if (chunk.hasCcMap) adoptCcMap(chunk.ccMap);
  bankControl.adoptRestoredPadOverrides(chunk.hasSampler ? chunk.pads : SamplerPadOverrides{});
  sendBankState("restore");
  return kResultOk;
} catch (...) {
  return kInternalError;
}

tresult PLUGIN_API TarnuController::getState(IBStream* stream) try {
  if (!stream) return kResultFalse;
  std::string text;
  writeControllerStateJson(text, ccMapCustom ? &ccMap : nullptr,
                           &bankControl.currentPadOverrides());
  return vst3::writeWholeState(stream, text) ? kResultOk : kResultFalse;
} catch (...) {
  return kInternalError;
}

}  // namespace tarnu
