// Identity and capabilities objects and the hello's diagnostic members.
#include "diagnostics/hello_blocks.h"

#include "core/json_writer.h"
#include "core/product_identity.h"
#include "core/text_field.h"
#include "diagnostics/host_json.h"

namespace tarnu {

namespace {

// The version of the diagnostic documents' own interface, not the product's (which may move on
// without it).
constexpr char kDiagnosticSdkVersion[] = "0.0.0";

// The names are indexed by the enum's numeric value, so their order must follow DiagnosticTarget:
// Au is 2 and gives "au". A value of 5 or more falls back to "offline".
const char* targetName(DiagnosticTarget target) {
  static constexpr const char* NAMES[] = {"vst3", "clap", "au", "standalone", "offline"};
  const auto value = static_cast<std::uint32_t>(target);
  return value < sizeof NAMES / sizeof NAMES[0] ? NAMES[value] : "offline";
}

void port(JsonWriter& w, const char* id, const char* kind, const char* direction, int channels) {
  w.beginObject();
  w.key("id").string(id);
  w.key("kind").string(kind);
  w.key("direction").string(direction);
  w.key("busRole").string("main");
  // A count of 0 leaves the member out, as for the "midi-in" port below.
  if (channels > 0) w.key("channels").number(channels);
  w.endObject();
}

}  // namespace

void writeDiagnosticIdentityJson(std::string& out, DiagnosticTarget target,
                                 const UiBundleFacts& ui) {
  // A new writer has no comma pending, so the object can be placed directly after a key, which is
  // how appendDiagnosticHelloBlocks calls this.
  JsonWriter w(out);
  w.beginObject();
  w.key("moduleId").string(product::kBundleId);
  w.key("name").string(product::kName);
  w.key("vendor").string(product::kVendor);
  w.key("version").string(product::kVersion);
  w.key("hostClass").string("effect");
  w.key("target").string(targetName(target));
  w.key("sdkVersion").string(kDiagnosticSdkVersion);
  w.key("build").beginObject();
  w.key("mode").string("production");
  w.key("configuration").string("Release");
  w.endObject();
  if (!ui.empty()) {
    w.key("ui").beginObject();
    w.stringIfAny("buildTime", fieldText(ui.buildTime));
    w.stringIfAny("sourceRevision", fieldText(ui.sourceRevision));
    w.stringIfAny("sha256", fieldText(ui.sha256));
    w.endObject();
  }
  // The chain leaves the ratePolicy object open; the endObject() on the next line closes it, not
  // the document.
  w.key("ratePolicy").beginObject().key("mode").string("fixed").key("sampleRate").number(48000);
  w.endObject();
  w.key("state").beginObject().key("version").number(1).key("maxBytes").number(65536).endObject();
  w.key("ports").beginArray();
  port(w, "in", "audio", "input", 2);
  port(w, "out", "audio", "output", 2);
  port(w, "midi-in", "midi", "input", 0);
  w.endArray();
  w.endObject();
}

void writeDiagnosticCapabilitiesJson(std::string& out) {
  JsonWriter w(out);
  w.beginObject();
  w.key("feeds").beginArray().endArray();
  w.key("commands").beginArray().endArray();
  w.key("maxFeedHz").number(0);
  w.endObject();
}

void appendDiagnosticHelloBlocks(std::string& out, DiagnosticTarget target, const HostFacts& host,
                                 const PresetStateFacts& presetState, const UiBundleFacts& ui) {
  JsonWriter w = JsonWriter::continuing(out);
  // valueText() hands back `out` itself, so the nested writer appends in place right after the
  // colon, while w already counts the value as written and puts a comma before the next key.
  writeDiagnosticIdentityJson(w.key("identity").valueText(), target, ui);
  // The key is written inside the condition together with its value; a key written ahead of the
  // test would be left without a value when the host is omitted.
  if (host.sampleRate > 0) writeDiagnosticHostJson(w.key("host").valueText(), host);
  writeDiagnosticCapabilitiesJson(w.key("diagnostics").valueText());
  writeDiagnosticPresetStateJson(w.key("presetState").valueText(), presetState);
}

}  // namespace tarnu
