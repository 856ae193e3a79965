// Identity and capabilities objects and the hello's diagnostic members.
#include "diagnostics/hello_blocks.h"

#include "diagnostics/host_json.h"
#include "diagnostics/json_members.h"
#include "core/json_text.h"
#include "core/product_identity.h"

namespace tarnu {

namespace {

const char* targetName(DiagnosticTarget target) {
    static constexpr const char* NAMES[] = {"vst3", "clap", "au", "standalone", "offline"};
    const auto value = static_cast<std::uint32_t>(target);
    return value < sizeof NAMES / sizeof NAMES[0] ? NAMES[value] : "offline";
}

void appendUi(std::string& out, const UiBundleFacts& ui) {
    out += ",\"ui\":{";
    bool first = true;
    appendJsonTextIfAny(out, first, "buildTime", ui.buildTime);
    appendJsonTextIfAny(out, first, "sourceRevision", ui.sourceRevision);
    appendJsonTextIfAny(out, first, "sha256", ui.sha256);
    out += '}';
}

} // namespace

void writeDiagnosticIdentityJson(std::string& out, DiagnosticTarget target,
                                 const UiBundleFacts& ui) {
    out += "{\"moduleId\":";
    jsonAppendQuoted(out, product::kBundleId);
    out += ",\"name\":";
    jsonAppendQuoted(out, product::kName);
    out += ",\"vendor\":";
    jsonAppendQuoted(out, product::kVendor);
    out += ",\"version\":";
    jsonAppendQuoted(out, product::kVersion);
    out += ",\"hostClass\":\"effect\",\"target\":";
    jsonAppendQuoted(out, targetName(target));
    out += ",\"sdkVersion\":\"0.0.0\","
           "\"build\":{\"mode\":\"production\",\"configuration\":\"Release\"}";
    if (!ui.empty()) appendUi(out, ui);
    out += ",\"ratePolicy\":{\"mode\":\"fixed\",\"sampleRate\":";
    jsonAppendNumber(out, 48000);
    out += "},\"state\":{\"version\":";
    jsonAppendNumber(out, 1);
    out += ",\"maxBytes\":";
    jsonAppendNumber(out, 65536);
    out += "},\"ports\":["
           "{\"id\":\"in\",\"kind\":\"audio\",\"direction\":\"input\",\"busRole\":\"main\","
           "\"channels\":";
    jsonAppendNumber(out, 2);
    out += "},{\"id\":\"out\",\"kind\":\"audio\",\"direction\":\"output\",\"busRole\":\"main\","
           "\"channels\":";
    jsonAppendNumber(out, 2);
    out += "},{\"id\":\"midi-in\",\"kind\":\"midi\",\"direction\":\"input\",\"busRole\":\"main\"}"
           "]}";
}

void writeDiagnosticCapabilitiesJson(std::string& out) {
    out += "{\"feeds\":[],\"commands\":[],\"maxFeedHz\":";
    jsonAppendNumber(out, 0);
    out += '}';
}

void appendDiagnosticHelloBlocks(std::string& out, DiagnosticTarget target, const HostFacts& host,
                                 const PresetStateFacts& presetState, const UiBundleFacts& ui) {
    out += ",\"identity\":";
    writeDiagnosticIdentityJson(out, target, ui);
    if (host.sampleRate > 0) {
        out += ",\"host\":";
        writeDiagnosticHostJson(out, host);
    }
    out += ",\"diagnostics\":";
    writeDiagnosticCapabilitiesJson(out);
    out += ",\"presetState\":";
    writeDiagnosticPresetStateJson(out, presetState);
}

} // namespace tarnu
