// The documents the controller composes for the page: "tarnu.hello" with the plug-in's
// identity, parameters, presets and diagnostic blocks, and the state document of "tarnu.state".
#include <string>

#include "controller/tarnu_controller.h"
#include "diagnostics/hello_blocks.h"
#include "diagnostics/ui_bundle_facts.h"
#include "documents/cc_map_document.h"
#include "core/json_text.h"
#include "core/product_identity.h"
#include "documents/state_document.h"
#include "params/parameter_conversion.h"
#include "vst3/module_entry.h"

namespace tarnu {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// The editor bundle's build facts, read once per process from the module's own bundle.
const UiBundleFacts& uiBundleFacts() {
    static const UiBundleFacts facts = readUiBundleFacts(vst3::moduleBinaryPath());
    return facts;
}

void appendPluginIdentity(std::string& out) {
    out += "\"plugin\":{\"id\":";
    jsonAppendQuoted(out, product::kBundleId);
    out += ",\"name\":";
    jsonAppendQuoted(out, product::kName);
    out += ",\"vendor\":";
    jsonAppendQuoted(out, product::kVendor);
    out += ",\"version\":";
    jsonAppendQuoted(out, product::kVersion);
    out += '}';
}

void appendFactoryPresets(std::string& out) {
    out += "\"factoryPresets\":[";
    bool first = true;
    for (std::uint32_t k = 0; k < TARNU_FACTORY_PRESET_COUNT; ++k) {
        const tarnu_factory_preset& preset = TARNU_FACTORY_PRESETS[k];
        if (!preset.id || !preset.name || !preset.values)
            continue;
        if (!first)
            out += ',';
        first = false;
        out += "{\"id\":";
        jsonAppendQuoted(out, preset.id);
        out += ",\"name\":";
        jsonAppendQuoted(out, preset.name);
        out += ",\"values\":{";
        for (std::uint32_t i = 0; i < TARNU_PARAM_COUNT; ++i) {
            if (i > 0)
                out += ',';
            jsonAppendQuoted(out, TARNU_PARAMS[i].path);
            out += ':';
            jsonAppendNumber(out, tarnu_param_plain(TARNU_PARAMS[i], preset.values[i]));
        }
        out += "}}";
    }
    out += ']';
}

} // namespace

void TarnuController::sendHello() {
    std::string text = "{\"type\":\"tarnu.hello\",";
    appendPluginIdentity(text);
    text += ",\"params\":[";
    for (ParamID i = 0; i < TARNU_PARAM_COUNT; ++i) {
        const double n = getParamNormalized(i);
        if (i > 0)
            text += ',';
        text += "{\"path\":";
        jsonAppendQuoted(text, TARNU_PARAMS[i].path);
        text += ",\"value\":";
        jsonAppendNumber(text, tarnu_param_plain(TARNU_PARAMS[i], n));
        text += ",\"normalized\":";
        jsonAppendNumber(text, n);
        text += '}';
    }
    text += "],";
    appendFactoryPresets(text);
    if (ccMapCustom) {
        text += ",\"ccMap\":";
        writeCcMapJson(text, ccMap);
    }
    if (!runtimeHealthReport.empty()) {
        text += ",\"runtimeHealth\":";
        text += runtimeHealthReport;
    }
    refreshPresetState();
    appendDiagnosticHelloBlocks(text, DiagnosticTarget::Vst3, hostFacts, presetState,
                                uiBundleFacts());
    text += '}';
    sendToUi(text);
    helloSent = true;
}

const SamplerPadOverrides* TarnuController::uiPadOverrides() const {
    const SamplerPadOverrides& pads = bankControl.currentPadOverrides();
    return pads.entries.empty() ? nullptr : &pads;
}

std::string TarnuController::uiStateDocument() {
    double values[kStateParamCount];
    for (ParamID i = 0; i < TARNU_PARAM_COUNT; ++i)
        values[i] = tarnu_param_plain(TARNU_PARAMS[i], getParamNormalized(i));
    return writeStateJson(values, -1, ccMapCustom ? &ccMap : nullptr, SAMPLER_ASSET_NONE, 0,
                          nullptr, uiPadOverrides(), nullptr);
}

} // namespace tarnu
