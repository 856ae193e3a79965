// The pad-override map document, written and read, with each field's accepted values.
#include <cmath>

#include "core/json_writer.h"
#include "documents/document_readers.h"
#include "documents/pad_overrides.h"

namespace tarnu {

namespace {

struct FieldRule {
  const char* key;
  double SamplerPadOverride::*field;
  double lo;
  double hi;
  bool whole;  // only whole numbers
};

// In bit order. reverse and muted accept exactly 0 or 1: whole numbers in 0..1.
const FieldRule kFields[kPadOverrideFieldCount] = {
    {"transpose", &SamplerPadOverride::transpose, -24, 24, true},
    {"fineTune", &SamplerPadOverride::fineTune, -100, 100, false},
    {"gain", &SamplerPadOverride::gain, 0, 4, false},
    {"pan", &SamplerPadOverride::pan, -1, 1, false},
    {"start", &SamplerPadOverride::start, 0, 1, false},
    {"end", &SamplerPadOverride::end, 0, 1, false},
    {"attack", &SamplerPadOverride::attack, 0, 2, false},
    {"release", &SamplerPadOverride::release, 0.001, 4, false},
    {"filterHz", &SamplerPadOverride::filterHz, 20, 20000, false},
    {"resonance", &SamplerPadOverride::resonance, 0.1, 18, false},
    {"reverse", &SamplerPadOverride::reverse, 0, 1, true},
    {"muted", &SamplerPadOverride::muted, 0, 1, true},
    {"chokeGroup", &SamplerPadOverride::chokeGroup, 0, 8, true},
    {"roundRobinGroup", &SamplerPadOverride::roundRobinGroup, 0, 8, true},
    {"velocitySensitivity", &SamplerPadOverride::velocitySensitivity, 0, 1, false},
};

bool accepts(const FieldRule& rule, double v) {
  if (!std::isfinite(v) || v < rule.lo || v > rule.hi) return false;
  return !rule.whole || std::floor(v) == v;
}

bool parsePadObject(Reader& r, SamplerPadOverride& pad) {
  return walkObject(r, [&pad](const std::string& key, Reader& rr) {
    double v = 0;
    if (!parseNumber(rr, &v)) return skipValue(rr, 2);
    for (uint32_t bit = 0; bit < kPadOverrideFieldCount; ++bit) {
      const FieldRule& rule = kFields[bit];
      if (key != rule.key) continue;
      if (accepts(rule, v)) {
        pad.*rule.field = v;
        pad.mask |= 1u << bit;
      }
      break;
    }
    return true;
  });
}

// A pad without an id is dropped like one with too long an id: no engine takes it and no document
// could save it, so keeping it would lose it on the next save instead of now.
void takePad(SamplerPadOverrides& set, SamplerPadOverride&& pad) {
  if (pad.mask == 0 || pad.padId.empty() || pad.padId.size() > kMaxPadIdBytes) return;
  for (SamplerPadOverride& existing : set.entries) {
    if (existing.padId == pad.padId) {
      existing = std::move(pad);
      return;
    }
  }
  if (set.entries.size() < kMaxPadOverrides) set.entries.push_back(std::move(pad));
}

}  // namespace

void writeSamplerPadOverridesJson(std::string& text, const SamplerPadOverrides& set) {
  JsonWriter w(text);
  w.beginObject();
  for (const SamplerPadOverride& pad : set.entries) {
    if (pad.padId.empty() || pad.mask == 0) continue;
    w.key(pad.padId).beginObject();
    for (uint32_t bit = 0; bit < kPadOverrideFieldCount; ++bit) {
      if ((pad.mask & (1u << bit)) != 0) w.key(kFields[bit].key).number(pad.*kFields[bit].field);
    }
    w.endObject();
  }
  w.endObject();
}

bool parsePadOverrideMap(Reader& r, SamplerPadOverrides& set) {
  if (!peekByte(r, '{')) return false;
  size_t members = 0;
  const bool ok = walkObject(r, [&](const std::string& key, Reader& rr) {
    ++members;
    if (!peekByte(rr, '{')) return skipValue(rr, 1);
    SamplerPadOverride pad;
    pad.padId = key;
    if (!parsePadObject(rr, pad)) return false;
    takePad(set, std::move(pad));
    return true;
  });
  if (!ok) return false;
  if (members > kMaxPadOverrides) set.entries.clear();
  return true;
}

bool parseSamplerPadOverridesJson(const void* data, size_t length, SamplerPadOverrides& set) {
  Reader r = makeReader(data, length);
  SamplerPadOverrides scratch;
  if (!parsePadOverrideMap(r, scratch) || !atDocumentEnd(r)) return false;
  set = std::move(scratch);
  return true;
}

}  // namespace tarnu
