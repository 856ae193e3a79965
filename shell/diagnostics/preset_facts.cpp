// Bank and preset-state objects of the hello.
#include "diagnostics/preset_facts.h"

#include "core/json_writer.h"
#include "core/text_field.h"

namespace tarnu {

namespace {

// Writes bank and preset-state facts as JSON objects, leaving out what is unknown. Counts use a
// negative value for unknown, so this helper drops -1 but writes 0. The preset-state writer nests
// the bank object by passing its own string on to the bank writer. The functions for compiled-in
// banks report none, so a bank reaches the output through the facts a caller supplies.
void countIfAny(JsonWriter& w, const char* key, std::int32_t value) {
  if (value >= 0) w.key(key).number(value);
}

}  // namespace

std::uint32_t compiledBankCount() { return 0; }

bool describeCompiledBank(std::uint32_t, BankFacts& facts) {
  facts = BankFacts{};
  return false;
}

void writeDiagnosticBankJson(std::string& out, const BankFacts& f) {
  JsonWriter w(out);
  w.beginObject();
  // The id is written unconditionally; an empty one appears as "".
  w.key("id").string(fieldText(f.id));
  w.stringIfAny("name", fieldText(f.name));
  w.stringIfAny("kind", fieldText(f.kind));
  w.stringIfAny("version", fieldText(f.version));
  w.stringIfAny("sha256", fieldText(f.sha256));
  w.stringIfAny("source", fieldText(f.source));
  w.stringIfAny("entryId", fieldText(f.entryId));
  countIfAny(w, "index", f.index);
  countIfAny(w, "zoneCount", f.zoneCount);
  countIfAny(w, "roundRobinGroups", f.roundRobinGroups);
  countIfAny(w, "chokeGroups", f.chokeGroups);
  countIfAny(w, "velocityLayers", f.velocityLayers);
  countIfAny(w, "padCount", f.padCount);
  w.endObject();
}

bool writeDiagnosticBanksJson(std::string&) { return false; }

void writeDiagnosticPresetStateJson(std::string& out, const PresetStateFacts& f) {
  JsonWriter w(out);
  w.beginObject();
  w.key("factoryCount").number(static_cast<double>(f.factoryCount));
  w.stringIfAny("currentId", fieldText(f.currentId));
  w.stringIfAny("currentName", fieldText(f.currentName));
  w.key("dirty").boolean(f.dirty != 0);
  w.key("userPresetsSupported").boolean(f.userPresetsSupported != 0);
  // A size of 0 is a known size and is written; the default of -1 is not.
  if (f.lastStateBytes >= 0) w.key("lastStateBytes").number(static_cast<double>(f.lastStateBytes));
  // Both conditions must hold: the flag is exactly 1, so a value of 2 counts as absent, and the id
  // has text. Otherwise the "bank" key is not written at all.
  if (f.bank.present == 1 && !fieldText(f.bank.id).empty())
    writeDiagnosticBankJson(w.key("bank").valueText(), f.bank);
  w.endObject();
}

}  // namespace tarnu
