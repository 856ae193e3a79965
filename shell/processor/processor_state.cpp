// Saving and restoring the processor's state: one JSON text, no header, no length prefix.
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "documents/state_document.h"
#include "params/parameter_table.h"
#include "pluginterfaces/base/ibstream.h"
#include "processor/runtime_bank_publication.h"
#include "processor/tarnu_processor.h"
#include "vst3/state_stream.h"

namespace tarnu {

using namespace Steinberg;

namespace {

// The kernel refuses a value that is not finite, so one kept as it came would be offered again at
// every chunk and saved as null. A NaN names no value and leaves the parameter as it is; anything
// else is held to the row's range, as the controller holds its normalized value to 0..1, so both
// sides agree and what is saved back is a value of the range.
std::optional<double> restorableValue(uint32 index, double value) {
  if (std::isnan(value)) return std::nullopt;
  const tarnu_param_desc& row = TARNU_PARAMS[index];
  return value < row.min ? row.min : value > row.max ? row.max : value;
}

}  // namespace

tresult PLUGIN_API TarnuProcessor::getState(IBStream* stream) try {
  if (!stream) return kResultFalse;
  if (engine.realtimeDiagnostics.hasPending()) sendRuntimeDiagnostics(false);

  double values[TARNU_PARAM_COUNT];
  for (uint32 i = 0; i < TARNU_PARAM_COUNT; ++i) values[i] = engine.paramValue(i);
  // Held for the whole write, so a publication meanwhile cannot free it under us.
  auto pads = engine.currentPadOverrides;
  // A bank reference only while the engine holds a runtime bank, which it never does.
  BankStateRefOut bank;
  std::string bankInstrumentText;
  const bool hasBank =
      fillBankStateRef(engine, bankSource, bankLocator, bankPresetId, bank, bankInstrumentText);
  std::string text = writeStateJson(values, engine.variation(), ccMapValid ? &ccMap : nullptr, 0, 0,
                                    hasBank ? &bank : nullptr, pads.get(), nullptr);
  return vst3::writeWholeState(stream, text) ? kResultOk : kResultFalse;
} catch (...) {
  return kInternalError;
}

tresult PLUGIN_API TarnuProcessor::setState(IBStream* stream) try {
  if (!stream) return kResultFalse;
  std::string text;
  if (!vst3::readWholeState(stream, text)) return kResultFalse;
  StateChunk chunk;
  if (!parseStateJson(text.data(), text.size(), chunk)) return kResultFalse;

  for (uint32 i = 0; i < TARNU_PARAM_COUNT; ++i)
    if (chunk.paramSet[i])
      if (const std::optional<double> value = restorableValue(i, chunk.params[i]))
        engine.setParamValue(i, *value);
  if (chunk.variation >= 0) engine.setVariation(chunk.variation);
  if (chunk.hasCcMap) {
    ccMap = chunk.ccMap;
    ccMapValid = true;
  }
  // A state without pad overrides replaces whatever was published before.
  engine.publishSamplerPadOverrides(chunk.hasSampler ? chunk.pads : SamplerPadOverrides{});

  restoreRuntimeBank(chunk);
  engine.recallSampleBank(chunk);
  return kResultOk;
} catch (...) {
  return kInternalError;
}

void TarnuProcessor::restoreRuntimeBank(const StateChunk& chunk) {
  if (!stateNamesRuntimeBank(chunk)) return;
  // The bank facts keep the reference of a bank the engine took; the engine refuses every bank,
  // so here they end up empty.
  recallRuntimeBankFromChunk(engine, chunk, bankSource, bankLocator, bankSha256, bankInstrument);
  sendRuntimeDiagnostics(false);
}

}  // namespace tarnu
