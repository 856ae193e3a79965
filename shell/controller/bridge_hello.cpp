// The documents the controller composes for the page: "tarnu.hello" with the plug-in's
// identity, parameters, presets and diagnostic blocks, and the state document of "tarnu.state".
#include <string>

#include "controller/tarnu_controller.h"
#include "core/json_writer.h"
#include "core/product_identity.h"
#include "diagnostics/hello_blocks.h"
#include "diagnostics/ui_bundle_facts.h"
#include "documents/cc_map_document.h"
#include "documents/state_document.h"
#include "params/parameter_conversion.h"
#include "vst3/module_entry.h"

namespace tarnu {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// The editor bundle's build facts, read once per process from the module's own bundle.
const UiBundleFacts& uiBundleFacts() {
  // A function-local static is initialised on the first call, and the language makes concurrent
  // first calls wait for it.
  static const UiBundleFacts facts = readUiBundleFacts(vst3::moduleBinaryPath());
  return facts;
}

void appendPluginIdentity(JsonWriter& w) {
  w.key("plugin").beginObject();
  w.key("id").string(product::kBundleId);
  w.key("name").string(product::kName);
  w.key("vendor").string(product::kVendor);
  w.key("version").string(product::kVersion);
  w.endObject();
}

void appendFactoryPresets(JsonWriter& w) {
  w.key("factoryPresets").beginArray();
  for (std::uint32_t k = 0; k < TARNU_FACTORY_PRESET_COUNT; ++k) {
    const tarnu_factory_preset& preset = TARNU_FACTORY_PRESETS[k];
    // Incomplete entries are left out, so a position in this array need not equal the table index.
    // The page asks for a preset by id, which loadFactoryPresetFromUi looks up in the table.
    if (!preset.id || !preset.name || !preset.values) continue;
    w.beginObject();
    w.key("id").string(preset.id);
    w.key("name").string(preset.name);
    w.key("values").beginObject();
    for (std::uint32_t i = 0; i < TARNU_PARAM_COUNT; ++i)
      w.key(TARNU_PARAMS[i].path).number(tarnu_param_plain(TARNU_PARAMS[i], preset.values[i]));
    w.endObject().endObject();
  }
  w.endArray();
}

}  // namespace

// Answers the page's "tarnu.ready" with one JSON object built up in `text`. A page that reports
// ready again gets a fresh document with the current values.
void TarnuController::sendHello() {
  std::string text;
  JsonWriter w(text);
  w.beginObject().key("type").string("tarnu.hello");
  appendPluginIdentity(w);
  w.key("params").beginArray();
  for (ParamID i = 0; i < TARNU_PARAM_COUNT; ++i) {
    // Read once, so that the plain and the normalized value sent for a parameter always agree.
    const double n = getParamNormalized(i);
    w.beginObject();
    w.key("path").string(TARNU_PARAMS[i].path);
    w.key("value").number(tarnu_param_plain(TARNU_PARAMS[i], n));
    w.key("normalized").number(n);
    w.endObject();
  }
  w.endArray();
  appendFactoryPresets(w);
  // The key is absent when the map is not a custom one; uiStateDocument passes null in the same
  // case.
  if (ccMapCustom) writeCcMapJson(w.key("ccMap").valueText(), ccMap);
  if (!runtimeHealthReport.empty()) w.key("runtimeHealth").json(runtimeHealthReport);
  // Must precede the diagnostic blocks, which are given presetState.
  refreshPresetState();
  // Writes to `text` directly rather than through the writer, so it has to run while the outermost
  // object is still open.
  appendDiagnosticHelloBlocks(text, DiagnosticTarget::Vst3, hostFacts, presetState,
                              uiBundleFacts());
  w.endObject();
  sendToUi(text);
  helloSent = true;
}

const SamplerPadOverrides* TarnuController::uiPadOverrides() const {
  const SamplerPadOverrides& pads = bankControl.currentPadOverrides();
  // An empty set becomes null, so the state document is written without pad overrides.
  return pads.entries.empty() ? nullptr : &pads;
}

std::string TarnuController::uiStateDocument() {
  // Sized by the state format but filled by the parameter table, so kStateParamCount must not be
  // smaller than TARNU_PARAM_COUNT.
  double values[kStateParamCount];
  for (ParamID i = 0; i < TARNU_PARAM_COUNT; ++i)
    values[i] = tarnu_param_plain(TARNU_PARAMS[i], getParamNormalized(i));
  // The values are plain, not normalized; restoreStateFromUi normalizes them again when the page
  // sends a state back. sendStateToUi embeds this text unchanged and reports its length as the
  // state size.
  return writeStateJson(values, -1, ccMapCustom ? &ccMap : nullptr, SAMPLER_ASSET_NONE, 0, nullptr,
                        uiPadOverrides(), nullptr);
}

}  // namespace tarnu
