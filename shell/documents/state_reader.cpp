// Reading the state document: every member the writer produces, and a few forms it never does.
#include <cstring>

#include "core/base64.h"
#include "documents/document_readers.h"
#include "documents/state_document.h"

namespace tarnu {

namespace {

constexpr size_t kMaxAuthoredBytes = 1048576;

// The text as a C string for the name tables, or null when it holds a NUL byte and so matches no
// name.
const char* exactName(const std::string& text) {
  return std::strlen(text.c_str()) == text.size() ? text.c_str() : nullptr;
}

template <size_t N>
void copyText(char (&field)[N], const std::string& text) {
  const size_t n = text.size() < N - 1 ? text.size() : N - 1;
  std::memcpy(field, text.data(), n);
  field[n] = 0;
}

bool parseParams(Reader& r, StateChunk& chunk) {
  if (!peekByte(r, '{')) return false;
  return walkObject(r, [&chunk](const std::string& key, Reader& rr) {
    double value = 0;
    const unsigned char first = rr.cur != rr.end ? *rr.cur : 0;
    if (first == 't' || first == 'f') {
      bool flag = false;
      if (!parseBoolLiteral(rr, &flag)) return false;
      value = flag ? 1.0 : 0.0;
    } else if (!parseNumber(rr, &value)) {
      return skipValue(rr, 2);
    }
    const int32_t index = paramIndexForPath(key);
    if (index >= 0) {
      chunk.params[index] = value;
      chunk.paramSet[index] = true;
    }
    return true;
  });
}

bool parseSamplerExtension(Reader& r, StateChunk& chunk) {
  bool versionOne = false;
  bool padsRead = false;
  SamplerPadOverrides scratch;
  const bool ok = walkObject(r, [&](const std::string& key, Reader& rr) {
    if (key == "v") {
      double v = 0;
      if (!parseNumber(rr, &v)) return false;
      versionOne = v == 1.0;
      return true;
    }
    if (key == "pads" && peekByte(rr, '{')) {
      if (!parsePadOverrideMap(rr, scratch)) return false;
      padsRead = true;
      return true;
    }
    return skipValue(rr, 1);
  });
  if (!ok) return false;
  if (padsRead && versionOne) {
    chunk.pads = std::move(scratch);
    chunk.hasSampler = true;
  }
  return true;
}

bool parseAuthoredState(Reader& r, StateChunk& chunk) {
  int32_t version = 0;
  std::string bytes;
  const bool ok = walkObject(r, [&](const std::string& key, Reader& rr) {
    if (key == "v") {
      double v = 0;
      if (!parseNumber(rr, &v)) return false;
      version = truncateToInt32(v);
      return true;
    }
    if (key == "bytes" && peekByte(rr, '"')) {
      bytes.clear();
      return parseString(rr, &bytes);
    }
    return skipValue(rr, 1);
  });
  if (!ok) return false;
  if (!bytes.empty()) {
    std::vector<uint8_t> decoded;
    if (base64Decode(bytes, decoded, kMaxAuthoredBytes)) {
      chunk.authoredBytes = std::move(decoded);
      chunk.authoredVersion = version;
      chunk.hasAuthoredState = true;
    }
  }
  return true;
}

bool parseBankStateRef(Reader& r, StateChunk& chunk) {
  static const char* const kKeys[] = {"id",       "bankVersion", "sha256", "source",
                                      "presetId", "instrument",  "locator"};
  enum { kId, kBankVersion, kSha256, kSource, kPresetId, kInstrument, kLocator, kCount };
  std::string texts[kCount];
  const bool ok = walkObject(r, [&](const std::string& key, Reader& rr) {
    for (int i = 0; i < kCount; ++i) {
      if (key != kKeys[i]) continue;
      if (!peekByte(rr, '"')) break;
      texts[i].clear();
      return parseString(rr, &texts[i]);
    }
    return skipValue(rr, 1);
  });
  if (!ok) return false;

  BankStateRef& bank = chunk.bank;
  const std::string& id = texts[kId];
  if (id.empty()) return true;
  if (id.size() >= sizeof bank.id) {
    bank.id[0] = 0;
    return true;
  }
  copyText(bank.id, id);
  copyText(bank.bankVersion, texts[kBankVersion].size() < sizeof bank.bankVersion
                                 ? texts[kBankVersion]
                                 : std::string());
  copyText(bank.sha256,
           texts[kSha256].size() < sizeof bank.sha256 ? texts[kSha256] : std::string());
  if (bankSourceNameKnown(exactName(texts[kSource]))) copyText(bank.source, texts[kSource]);
  bank.present = true;
  const std::string& locator = texts[kLocator];
  if (!locator.empty()) {
    const bool fits = locator.size() < sizeof bank.locator;
    copyText(bank.locator, fits ? locator : std::string());
    bank.hasLocator = fits;
  }
  const std::string& presetId = texts[kPresetId];
  if (!presetId.empty()) {
    const bool fits = presetId.size() < sizeof bank.presetId;
    copyText(bank.presetId, fits ? presetId : std::string());
    bank.hasPresetId = fits;
  }
  const std::string& instrument = texts[kInstrument];
  if (!instrument.empty())
    copyText(bank.instrument,
             instrument.size() < sizeof bank.instrument ? instrument : std::string());
  return true;
}

}  // namespace

bool parseStateObject(Reader& r, StateChunk& chunk) {
  if (!peekByte(r, '{')) return false;
  std::string text;
  return walkObject(r, [&](const std::string& key, Reader& rr) {
    if (key == "params") return parseParams(rr, chunk);
    if (key == "variation") {
      double v = 0;
      if (!parseNumber(rr, &v)) return false;
      chunk.variation = truncateToInt32(v);
      return true;
    }
    if (key == "ccMap") {
      if (!peekByte(rr, '{') && !peekByte(rr, '[')) return skipValue(rr, 1);
      bool seen = false;
      if (!parseCcMapValue(rr, chunk.ccMap, seen)) return false;
      if (seen) chunk.hasCcMap = true;
      return true;
    }
    if (key == "samplerAssetFault") {
      text.clear();
      if (!parseString(rr, &text)) return false;
      chunk.samplerAssetFault = samplerAssetDiagnosticFromName(exactName(text));
      chunk.hasSamplerAssetFault = chunk.samplerAssetFault != 0;
      return true;
    }
    if (key == "samplerZoneProgram") {
      text.clear();
      if (!parseString(rr, &text)) return false;
      if (samplerZoneProgramNameKnown(exactName(text))) {
        chunk.samplerZoneProgram = samplerZoneProgramFromName(text.c_str());
        chunk.hasSamplerZoneProgram = true;
      }
      return true;
    }
    if (key == "sampler" && peekByte(rr, '{')) return parseSamplerExtension(rr, chunk);
    if (key == "authoredState" && peekByte(rr, '{')) return parseAuthoredState(rr, chunk);
    if (key == "bank" && peekByte(rr, '{')) return parseBankStateRef(rr, chunk);
    return skipValue(rr, 1);
  });
}

bool parseStateJson(const void* data, size_t length, StateChunk& chunk) {
  Reader r = makeReader(data, length);
  return parseStateObject(r, chunk) && atDocumentEnd(r);
}

}  // namespace tarnu
