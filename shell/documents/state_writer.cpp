// Writing the state document.
#include "core/base64.h"
#include "core/json_writer.h"
#include "documents/cc_map_document.h"
#include "documents/state_document.h"
#include "params/parameter_table.h"

namespace tarnu {

namespace {

// Builds the state as one JSON object, appending to a single string from start to end. The params
// object is always written, while the other top-level members appear only when their argument
// carries something, so an absent key marks what was not given. Nested writers append straight
// into the same text through the one JsonWriter, which makes the order of calls the order of the
// output.
bool given(const char* s) { return s != nullptr && s[0] != 0; }

void appendBank(JsonWriter& w, const BankStateRefOut& bank) {
  w.beginObject().key("version").integer(1);
  w.key("id").string(bank.id);
  if (given(bank.bankVersion)) w.key("bankVersion").string(bank.bankVersion);
  if (given(bank.sha256)) w.key("sha256").string(bank.sha256);
  if (given(bank.locator)) w.key("locator").string(bank.locator);
  // Unlike the optional fields around it, this key is always present: a null or empty source is
  // written as "embedded".
  w.key("source").string(given(bank.source) ? bank.source : "embedded");
  if (given(bank.instrument)) w.key("instrument").string(bank.instrument);
  if (given(bank.presetId)) w.key("presetId").string(bank.presetId);
  w.endObject();
}

}  // namespace

std::string writeStateJson(const double values[kStateParamCount], int32_t variation,
                           const CcMap* ccMap, uint32_t assetFault, uint32_t zoneProgram,
                           const BankStateRefOut* bank, const SamplerPadOverrides* pads,
                           const AuthoredStateOut* authored) {
  // Compares the counts only. The values must also follow the order of TARNU_PARAMS, because the
  // loop below pairs path and value by index.
  static_assert(kStateParamCount == TARNU_PARAM_COUNT, "the state holds every parameter");
  std::string text;
  text.reserve(871);
  JsonWriter w(text);
  w.beginObject();
  w.key("params").beginObject();
  for (uint32_t i = 0; i < kStateParamCount; ++i) w.key(TARNU_PARAMS[i].path).number(values[i]);
  w.endObject();
  // A negative variation means none; 0 is a real one and is written.
  if (variation >= 0) w.key("variation").number(variation);
  if (ccMap) writeCcMapJson(w.key("ccMap").valueText(), *ccMap);
  if (assetFault != 0) w.key("samplerAssetFault").string(samplerAssetDiagnosticName(assetFault));
  if (zoneProgram != 0) {
    w.key("samplerZoneAbi").string("tarnu-quadrel-sampler/zone-layer/v1");
    w.key("samplerZoneVersion").integer(1);
    w.key("samplerZoneProgram").string(samplerZoneProgramName(zoneProgram));
  }
  if (pads && !pads->entries.empty()) {
    w.key("sampler").beginObject().key("v").integer(1);
    writeSamplerPadOverridesJson(w.key("pads").valueText(), *pads);
    w.endObject();
  }
  if (bank && given(bank->id)) appendBank(w.key("bank"), *bank);
  // Base64 has no character that JSON must escape, so the quotes are added by hand and the data is
  // encoded in place.
  if (authored && authored->data != nullptr && authored->size >= 1) {
    w.key("authoredState").beginObject().key("v").number(authored->version);
    std::string& bytes = w.key("bytes").valueText();
    bytes += '"';
    base64Append(bytes, authored->data, authored->size);
    bytes += '"';
    w.endObject();
  }
  w.endObject();
  return text;
}

}  // namespace tarnu
