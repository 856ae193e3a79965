// The bridge message parser: which members are read, of which kind each must be.
#include "documents/bridge_message.h"

#include "core/diagnostic_feed.h"
#include "documents/document_readers.h"

namespace tarnu {

namespace {

bool parseDiagnosticFeedArray(Reader& r, uint32_t& feedMask) {
  std::string name;
  return walkArray(r, [&](Reader& rr) {
    name.clear();
    if (!parseString(rr, &name)) return false;
    feedMask |= diagnosticFeedBit(name);
    return true;
  });
}

bool parseDiagnosticStimulus(Reader& r, std::string& kind) {
  return walkObject(r, [&kind](const std::string& key, Reader& rr) {
    if (key != "kind") return skipValue(rr, 1);
    kind.clear();
    return parseString(rr, &kind);
  });
}

std::string* textField(BridgeMessage& m, const std::string& key) {
  if (key == "type") return &m.type;
  if (key == "path") return &m.path;
  if (key == "id") return &m.id;
  if (key == "source") return &m.source;
  if (key == "bankPath") return &m.bankPath;
  if (key == "url") return &m.url;
  if (key == "sha256") return &m.sha256;
  if (key == "instrument") return &m.instrument;
  return nullptr;
}

double* numberField(BridgeMessage& m, const std::string& key) {
  if (key == "value") return &m.value;
  if (key == "note") return &m.note;
  if (key == "velocity") return &m.velocity;
  if (key == "hz") return &m.hz;
  return nullptr;
}

DiagnosticBridgeAction actionFor(const std::string& type) {
  if (type == "tarnu.diag.subscribe") return DiagnosticBridgeAction::subscribe;
  if (type == "tarnu.diag.unsubscribe") return DiagnosticBridgeAction::unsubscribe;
  if (type == "tarnu.diag.stimulus") return DiagnosticBridgeAction::stimulus;
  return DiagnosticBridgeAction::none;
}

}  // namespace

bool parseBridgeMessage(const void* data, size_t length, BridgeMessage& message) {
  Reader r = makeReader(data, length);
  if (!peekByte(r, '{')) return false;
  const bool ok = walkObject(r, [&message](const std::string& key, Reader& rr) {
    if (std::string* text = textField(message, key)) {
      text->clear();
      return parseString(rr, text);
    }
    if (double* number = numberField(message, key)) {
      if (!parseNumber(rr, number)) return false;
      if (number == &message.value) message.hasValue = true;
      return true;
    }
    if (key == "state" && peekByte(rr, '{')) {
      if (!parseStateObject(rr, message.state)) return false;
      message.hasState = true;
      return true;
    }
    if (key == "map" && (peekByte(rr, '{') || peekByte(rr, '['))) {
      bool seen = false;
      if (!parseCcMapValue(rr, message.map, seen)) return false;
      if (seen) message.hasMap = true;
      return true;
    }
    if (key == "pads" && peekByte(rr, '{')) {
      if (!parsePadOverrideMap(rr, message.pads)) return false;
      message.hasPads = true;
      return true;
    }
    if (key == "feeds" && peekByte(rr, '[')) return parseDiagnosticFeedArray(rr, message.feedMask);
    if (key == "stimulus" && peekByte(rr, '{'))
      return parseDiagnosticStimulus(rr, message.stimulusKind);
    return skipValue(rr, 1);
  });
  if (!ok || !atDocumentEnd(r)) return false;
  message.diagAction = static_cast<uint8_t>(actionFor(message.type));
  return true;
}

}  // namespace tarnu
