// Bank and preset-state objects of the hello.
#include "diagnostics/preset_facts.h"

#include "core/text_field.h"
#include "diagnostics/json_members.h"
#include "core/json_text.h"

namespace tarnu {

namespace {

void appendCountIfAny(std::string& out, bool& first, const char* key, std::int32_t value) {
    if (value < 0) return;
    appendJsonKey(out, first, key);
    jsonAppendNumber(out, value);
}

} // namespace

std::uint32_t compiledBankCount() { return 0; }

bool describeCompiledBank(std::uint32_t, BankFacts& facts) {
    facts = BankFacts{};
    return false;
}

void writeDiagnosticBankJson(std::string& out, const BankFacts& f) {
    out += '{';
    bool first = true;
    appendJsonKey(out, first, "id");
    appendJsonQuotedField(out, f.id);
    appendJsonTextIfAny(out, first, "name", f.name);
    appendJsonTextIfAny(out, first, "kind", f.kind);
    appendJsonTextIfAny(out, first, "version", f.version);
    appendJsonTextIfAny(out, first, "sha256", f.sha256);
    appendJsonTextIfAny(out, first, "source", f.source);
    appendJsonTextIfAny(out, first, "entryId", f.entryId);
    appendCountIfAny(out, first, "index", f.index);
    appendCountIfAny(out, first, "zoneCount", f.zoneCount);
    appendCountIfAny(out, first, "roundRobinGroups", f.roundRobinGroups);
    appendCountIfAny(out, first, "chokeGroups", f.chokeGroups);
    appendCountIfAny(out, first, "velocityLayers", f.velocityLayers);
    appendCountIfAny(out, first, "padCount", f.padCount);
    out += '}';
}

bool writeDiagnosticBanksJson(std::string&) { return false; }

void writeDiagnosticPresetStateJson(std::string& out, const PresetStateFacts& f) {
    out += '{';
    bool first = true;
    appendJsonKey(out, first, "factoryCount");
    jsonAppendNumber(out, static_cast<double>(f.factoryCount));
    appendJsonTextIfAny(out, first, "currentId", f.currentId);
    appendJsonTextIfAny(out, first, "currentName", f.currentName);
    appendJsonKey(out, first, "dirty");
    appendJsonBool(out, f.dirty != 0);
    appendJsonKey(out, first, "userPresetsSupported");
    appendJsonBool(out, f.userPresetsSupported != 0);
    if (f.lastStateBytes >= 0) {
        appendJsonKey(out, first, "lastStateBytes");
        jsonAppendNumber(out, static_cast<double>(f.lastStateBytes));
    }
    if (f.bank.present == 1 && !fieldText(f.bank.id).empty()) {
        appendJsonKey(out, first, "bank");
        writeDiagnosticBankJson(out, f.bank);
    }
    out += '}';
}

} // namespace tarnu
