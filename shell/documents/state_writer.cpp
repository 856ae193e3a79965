// Writing the state document.
#include "core/base64.h"
#include "documents/cc_map_document.h"
#include "core/json_text.h"
#include "documents/state_document.h"
#include "params/parameter_table.h"

namespace tarnu {

namespace {

bool given(const char* s) { return s != nullptr && s[0] != 0; }

void appendTextMember(std::string& text, const char* key, const char* value) {
  text += ",\"";
  text += key;
  text += "\":";
  jsonAppendQuoted(text, value);
}

void appendBank(std::string& text, const BankStateRefOut& bank) {
  text += ",\"bank\":{\"version\":1";
  appendTextMember(text, "id", bank.id);
  if (given(bank.bankVersion)) appendTextMember(text, "bankVersion", bank.bankVersion);
  if (given(bank.sha256)) appendTextMember(text, "sha256", bank.sha256);
  if (given(bank.locator)) appendTextMember(text, "locator", bank.locator);
  appendTextMember(text, "source", given(bank.source) ? bank.source : "embedded");
  if (given(bank.instrument)) appendTextMember(text, "instrument", bank.instrument);
  if (given(bank.presetId)) appendTextMember(text, "presetId", bank.presetId);
  text += '}';
}

}  // namespace

std::string writeStateJson(const double values[kStateParamCount], int32_t variation, const CcMap* ccMap,
                           uint32_t assetFault, uint32_t zoneProgram, const BankStateRefOut* bank,
                           const SamplerPadOverrides* pads, const AuthoredStateOut* authored) {
  static_assert(kStateParamCount == TARNU_PARAM_COUNT, "the state holds every parameter");
  std::string text;
  text.reserve(871);
  text += "{\"params\":{";
  for (uint32_t i = 0; i < kStateParamCount; ++i) {
    if (i != 0) text += ',';
    jsonAppendQuoted(text, TARNU_PARAMS[i].path);
    text += ':';
    jsonAppendNumber(text, values[i]);
  }
  text += '}';
  if (variation >= 0) {
    text += ",\"variation\":";
    jsonAppendNumber(text, variation);
  }
  if (ccMap) {
    text += ",\"ccMap\":";
    writeCcMapJson(text, *ccMap);
  }
  if (assetFault != 0) appendTextMember(text, "samplerAssetFault", samplerAssetDiagnosticName(assetFault));
  if (zoneProgram != 0) {
    text += ",\"samplerZoneAbi\":\"tarnu-quadrel-sampler/zone-layer/v1\",\"samplerZoneVersion\":1";
    appendTextMember(text, "samplerZoneProgram", samplerZoneProgramName(zoneProgram));
  }
  if (pads && !pads->entries.empty()) {
    text += ",\"sampler\":{\"v\":1,\"pads\":";
    writeSamplerPadOverridesJson(text, *pads);
    text += '}';
  }
  if (bank && given(bank->id)) appendBank(text, *bank);
  if (authored && authored->data != nullptr && authored->size >= 1) {
    text += ",\"authoredState\":{\"v\":";
    jsonAppendNumber(text, authored->version);
    text += ",\"bytes\":\"";
    base64Append(text, authored->data, authored->size);
    text += "\"}";
  }
  text += '}';
  return text;
}

}  // namespace tarnu
