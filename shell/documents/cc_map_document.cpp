// CC-map document writing and reading.
#include "documents/cc_map_document.h"

#include "core/json_writer.h"
#include "documents/document_readers.h"
#include "params/parameter_table.h"

namespace tarnu {

namespace {

const char* const kCurveWords[] = {nullptr, "exp", "log", "s-curve"};
const char* const kValueModeWords[] = {nullptr, "relative-signed-bit", "relative-binary-offset",
                                       "relative-twos-complement", "toggle"};
const char* const kTakeoverWords[] = {nullptr, "pickup", "scaled"};

template <size_t N>
const char* wordOf(const char* const (&words)[N], uint8_t value) {
  return value < N ? words[value] : nullptr;
}

template <size_t N>
uint8_t valueOf(const char* const (&words)[N], const std::string& word) {
  for (size_t i = 1; i < N; ++i) {
    if (word == words[i]) return static_cast<uint8_t>(i);
  }
  return 0;
}

void appendWordMember(JsonWriter& w, const char* key, const char* word) {
  if (word != nullptr) w.key(key).string(word);
}

void appendBinding(JsonWriter& w, const CcBinding& b) {
  w.beginObject();
  w.key("cc").number(b.cc);
  w.key("path").string(TARNU_PARAMS[b.paramIndex].path);
  if (b.channel != 0) w.key("channel").number(b.channel);
  if (b.hasMin) w.key("min").number(b.min);
  if (b.hasMax) w.key("max").number(b.max);
  appendWordMember(w, "curve", wordOf(kCurveWords, b.curve));
  appendWordMember(w, "valueMode", wordOf(kValueModeWords, b.valueMode));
  appendWordMember(w, "takeover", wordOf(kTakeoverWords, b.takeover));
  if (!b.enabled) w.key("enabled").boolean(false);
  w.endObject();
}

// Reads one element of a binding array; a usable binding is appended to the map.
bool parseCcBinding(Reader& r, CcMap& map) {
  if (!peekByte(r, '{')) return skipValue(r, 1);
  CcBinding candidate;
  candidate.paramIndex = -1;
  bool hasCc = false;
  std::string text;
  const bool ok = walkObject(r, [&](const std::string& key, Reader& rr) {
    double v = 0;
    if (key == "cc") {
      if (!parseNumber(rr, &v)) return skipValue(rr, 1);
      candidate.cc = static_cast<uint8_t>(roundHalfUpClamped(v, 0, 127));
      hasCc = true;
      return true;
    }
    if (key == "channel") {
      if (!parseNumber(rr, &v)) return skipValue(rr, 1);
      candidate.channel = static_cast<uint8_t>(roundHalfUpClamped(v, 1, 16));
      return true;
    }
    if (key == "min" || key == "max") {
      if (!parseNumber(rr, &v)) return skipValue(rr, 1);
      if (key == "min") {
        candidate.min = v;
        candidate.hasMin = true;
      } else {
        candidate.max = v;
        candidate.hasMax = true;
      }
      return true;
    }
    if (key == "path" || key == "curve" || key == "valueMode" || key == "takeover") {
      text.clear();
      if (!parseString(rr, &text)) return false;
      if (key == "path") {
        const int32_t index = paramIndexForPath(text);
        if (index >= 0) candidate.paramIndex = index;
      } else if (key == "curve") {
        candidate.curve = valueOf(kCurveWords, text);
      } else if (key == "valueMode") {
        candidate.valueMode = valueOf(kValueModeWords, text);
      } else {
        candidate.takeover = valueOf(kTakeoverWords, text);
      }
      return true;
    }
    if (key == "enabled") {
      bool flag = true;
      if (parseBoolLiteral(rr, &flag)) {
        candidate.enabled = flag;
        return true;
      }
      return skipValue(rr, 1);
    }
    return skipValue(rr, 1);
  });
  if (!ok) return false;
  if (hasCc && candidate.paramIndex >= 0 && map.count < kCcMapCapacity)
    map.bindings[map.count++] = candidate;
  return true;
}

bool parseBindingArray(Reader& r, CcMap& map) {
  return walkArray(r, [&map](Reader& rr) { return parseCcBinding(rr, map); });
}

}  // namespace

void writeCcMapJson(std::string& text, const CcMap& map) {
  JsonWriter w(text);
  w.beginObject().key("version").integer(1);
  w.key("bindings").beginArray();
  const uint32_t used = ccMapUsed(map);
  for (uint32_t i = 0; i < used; ++i) {
    const CcBinding& b = map.bindings[i];
    if (b.paramIndex < 0 || b.paramIndex >= static_cast<int32_t>(TARNU_PARAM_COUNT)) continue;
    appendBinding(w, b);
  }
  w.endArray().endObject();
}

void writeCcMapChangedJson(std::string& text, const CcMap& map) {
  JsonWriter w(text);
  w.beginObject().key("type").string("tarnu.ccMapChanged");
  writeCcMapJson(w.key("map").valueText(), map);
  w.endObject();
}

bool parseCcMapValue(Reader& r, CcMap& map, bool& seen) {
  map.count = 0;
  seen = false;
  if (peekByte(r, '[')) {
    seen = true;
    return parseBindingArray(r, map);
  }
  if (!peekByte(r, '{')) return skipValue(r, 1);
  return walkObject(r, [&](const std::string& key, Reader& rr) {
    if (key == "bindings" && peekByte(rr, '[')) {
      if (!parseBindingArray(rr, map)) return false;
      seen = true;
      return true;
    }
    return skipValue(rr, 1);
  });
}

bool parseCcMapJson(const void* data, size_t length, CcMap& map) {
  Reader r = makeReader(data, length);
  if (!peekByte(r, '{') && !peekByte(r, '[')) return false;
  bool seen = false;
  return parseCcMapValue(r, map, seen) && atDocumentEnd(r);
}

}  // namespace tarnu
