// The sound-pack loader: manifest, asset verification, instrument choice, presets and zones.
#include "banks/sound_pack_loader.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "banks/pack_json.h"
#include "banks/pack_paths.h"
#include "banks/sha256_hex.h"
#include "banks/wav_decoder.h"
#include "platform/files.h"
#include "platform/sha256.h"

namespace tarnu {

namespace {

constexpr const char* kPackFormat = "tarnu-sound-pack/v1";
constexpr const char* kInstrumentFormat = "tarnu-sampler-instrument/v1";
constexpr const char* kNoInstrument = "bank.json names no readable instrument/kit document";
// Arena offsets and counts are 32-bit; a larger arena could not be addressed.
constexpr uint64_t kArenaAddressLimit = 0xFFFFFFFFu;
// The most samples a load keeps (1 GiB of arena): beyond it a pack is refused as too large before
// its samples are read, instead of exhausting the host's memory.
constexpr uint64_t kArenaSampleBudget = uint64_t{1} << 28;
static_assert(kArenaSampleBudget <= kArenaAddressLimit, "the budget must be addressable");
// The largest asset file whose samples could all fit: 8 bytes a frame (stereo float) for every
// sample of the budget, plus room for chunk headers. A larger file is refused before it is read.
constexpr uint64_t kMaxAssetBytes = 8 * kArenaSampleBudget + (uint64_t{1} << 20);
// What a load verifies in all: the asset table's entries, and the bytes of their files, which are
// all read to be hashed (unused assets too). Beyond either a pack is refused before any is read.
constexpr size_t kMaxAssetEntries = 16384;
constexpr uint64_t kMaxVerifiedBytes = kMaxAssetBytes;
// bank.json, instrument and preset documents are read whole; a larger one is unreadable for us.
constexpr uint64_t kMaxDocumentBytes = uint64_t{4} << 20;
// What the documents may cost a load: all it reads together (each preset document once, however
// many presets name it), and the presets it keeps, in number and in the bytes they hold.
constexpr uint64_t kMaxDocumentBytesPerLoad = uint64_t{16} << 20;
constexpr size_t kMaxPresets = 1024;
constexpr uint64_t kMaxPresetBytes = uint64_t{8} << 20;
// Assets are hashed through a buffer of this size.
constexpr size_t kHashBufferBytes = 256 * 1024;
// Declared sizes at or beyond this cannot be converted to a 64-bit count.
constexpr double kTwoTo64 = 18446744073709551616.0;

// A verified asset is not kept in memory: its file is read again to decode it, and must still be
// the version that was verified.
struct VerifiedAsset {
  std::string path;
  platform::FileVersion version;
};

class FileSource final : public WavSource {
 public:
  explicit FileSource(const platform::ReadableFile& file) : file_(file) {}
  uint64_t size() const override { return file_.size(); }
  bool read(uint64_t offset, void* into, size_t length) override {
    size_t got = 0;
    return file_.readAt(offset, into, length, got) && got == length;
  }

 private:
  const platform::ReadableFile& file_;
};

// The SHA-256 text of the whole file, read a buffer at a time; false on a read error.
bool hashFile(const platform::ReadableFile& file, std::string& digestText) {
  std::vector<uint8_t> buffer(kHashBufferBytes);
  platform::Sha256Stream hash;
  uint64_t offset = 0;
  while (offset < file.size()) {
    size_t got = 0;
    if (!file.readAt(offset, buffer.data(), buffer.size(), got) || got == 0) return false;
    hash.update(buffer.data(), got);
    offset += got;
  }
  uint8_t digest[platform::kSha256DigestBytes];
  hash.finish(digest);
  digestText = digestHex(digest);
  return true;
}

const JsonValue* member(const JsonValue& v, const char* key, uint8_t type) {
  const JsonValue* m = v.find(key);
  return m != nullptr && m->type == type ? m : nullptr;
}

const JsonValue* arrayMember(const JsonValue& v, const char* key) {
  return member(v, key, JsonValue::kArray);
}

uint32_t keyRule(double v) {
  if (v > 127.0) return 127;
  if (v > 0.0) return static_cast<uint32_t>(v + 0.5);
  return 0;
}

uint32_t countRule(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(v);
}

// A number member through `rule`, or the fallback when absent or of another type.
template <class Rule>
uint32_t numberBy(const JsonValue& zone, const char* key, uint32_t fallback, Rule rule) {
  const JsonValue* m = member(zone, key, JsonValue::kNumber);
  return m != nullptr ? rule(m->number) : fallback;
}

double numberOr(const JsonValue& zone, const char* key, double fallback) {
  const JsonValue* m = member(zone, key, JsonValue::kNumber);
  return m != nullptr ? m->number : fallback;
}

uint32_t flagOr(const JsonValue& zone, const char* key, bool fallback) {
  const JsonValue* m = member(zone, key, JsonValue::kBoolean);
  return (m != nullptr ? m->boolean : fallback) ? 1u : 0u;
}

ZoneTrigger triggerCode(const std::string& text) {
  if (text == "release") return kZoneTriggerRelease;
  if (text == "legato") return kZoneTriggerLegato;
  return kZoneTriggerAttack;
}

// A declared size with its fraction dropped, in decimal; beyond 64 bits the value's own digits.
std::string declaredSizeText(double bytes) {
  if (bytes < kTwoTo64) return std::to_string(static_cast<uint64_t>(bytes));
  char text[400];
  std::snprintf(text, sizeof text, "%.0f", std::trunc(bytes));
  return text;
}

using PresetParams = std::vector<std::pair<std::string, double>>;

// The bytes a preset holds: its texts, and each parameter's key and slot.
uint64_t presetBytes(const StagedPreset& preset) {
  uint64_t bytes = sizeof preset + preset.id.size() + preset.name.size() + preset.instrument.size();
  for (const auto& param : preset.params) bytes += sizeof param + param.first.size();
  return bytes;
}

enum class DocumentRead { ok, unreadable, overBudget };

class PackLoad {
 public:
  PackLoad(const std::string& folder, uint64_t arenaCapacity, const std::string& instrument,
           SampleSink* sink)
      : folder_(folder), arenaCapacity_(arenaCapacity), instrument_(instrument), sink_(sink) {}

  RuntimeBankLoad run() {
    if (load()) {
      result_.outcome = RuntimeBankOutcome::ok;
      result_.message.clear();
    } else {
      result_.bank = StagedBank{};
    }
    return std::move(result_);
  }

 private:
  bool fail(RuntimeBankOutcome outcome, std::string message) {
    result_.outcome = outcome;
    result_.message = std::move(message);
    return false;
  }

  bool missingAsset(const std::string& id, const std::string& path) {
    return fail(RuntimeBankOutcome::bankMissing, "asset \"" + id + "\" file missing: " + path);
  }

  // Opens the asset's file again; it must be the version that was verified.
  bool reopen(const std::string& id, const VerifiedAsset& asset, platform::ReadableFile& file) {
    if (!file.open(joinPath(folder_, asset.path))) return missingAsset(id, asset.path);
    if (file.version() != asset.version)
      return fail(RuntimeBankOutcome::bankHashMismatch,
                  "asset \"" + id + "\" changed while the bank was loading");
    return true;
  }

  // Reads one document whole, counted against what a load reads in all; a document too large for
  // that is refused before it is read.
  DocumentRead readDocumentBytes(const std::string& path, std::vector<uint8_t>& bytes) {
    platform::ReadableFile file;
    if (!file.open(path) || file.size() > kMaxDocumentBytes) return DocumentRead::unreadable;
    if (file.size() > kMaxDocumentBytesPerLoad - documentBytes_) return DocumentRead::overBudget;
    documentBytes_ += file.size();
    return platform::readWholeFile(file, bytes) ? DocumentRead::ok : DocumentRead::unreadable;
  }

  bool documentsOverBudget() {
    return fail(RuntimeBankOutcome::bankTooLarge,
                "bank.json and the documents it names are more than the " +
                    std::to_string(kMaxDocumentBytesPerLoad) + " bytes a load reads");
  }

  bool load() {
    StagedBank& bank = result_.bank;
    const std::string manifestPath = joinPath(folder_, "bank.json");
    std::vector<uint8_t> manifestBytes;
    if (readDocumentBytes(manifestPath, manifestBytes) != DocumentRead::ok)
      return fail(RuntimeBankOutcome::bankMissing, "cannot read " + manifestPath);
    if (!parseJsonDocument(manifestBytes, manifest_) || manifest_.type != JsonValue::kObject)
      return fail(RuntimeBankOutcome::bankMalformed, "bank.json is not a JSON object");
    const std::string format = manifest_.str("format", "");
    if (format != kPackFormat)
      return fail(RuntimeBankOutcome::bankMalformed,
                  "bank.json format is \"" + format + "\", expected " + kPackFormat);
    bank.id = manifest_.str("id", "");
    bank.version = manifest_.str("version", "");
    bank.name = manifest_.str("name", "");
    if (bank.id.empty()) return fail(RuntimeBankOutcome::bankMalformed, "bank.json declares no id");
    bank.manifestSha256 = sha256Hex(manifestBytes.data(), manifestBytes.size());

    if (!verifyAssets()) return false;
    stagePositionings();
    return stagePresets() && stageInstrument() && stageZones();
  }

  bool verifyAssets() {
    const JsonValue* table = arrayMember(manifest_, "assetTable");
    if (table == nullptr || table->array.empty())
      return fail(RuntimeBankOutcome::bankMalformed, "bank.json declares no assetTable");
    if (!assetsFitTheLoad(*table)) return false;
    for (const JsonValue& entry : table->array) {
      if (entry.type != JsonValue::kObject) continue;
      const std::string id = entry.str("id", "");
      const std::string path = entry.str("path", "");
      const std::string sha256 = entry.str("sha256", "");
      const std::string codec = entry.str("codec", "wav");
      const JsonValue* bytesMember = member(entry, "bytes", JsonValue::kNumber);
      const double declared = bytesMember != nullptr ? bytesMember->number : -1.0;
      if (id.empty() || path.empty())
        return fail(RuntimeBankOutcome::bankMalformed, "assetTable entry missing id or path");
      if (!pathIsContained(path))
        return fail(RuntimeBankOutcome::bankMalformed,
                    "asset \"" + id + "\" path escapes the bank directory");
      if (codec != "wav")
        return fail(RuntimeBankOutcome::bankUnsupportedCodec,
                    "asset \"" + id + "\" codec \"" + codec +
                        "\" is not decoded by the native runtime loader (wav only)");
      platform::ReadableFile file;
      if (!file.open(joinPath(folder_, path))) return missingAsset(id, path);
      const uint64_t size = file.size();
      if (declared >= 0.0 && (declared >= kTwoTo64 || static_cast<uint64_t>(declared) != size))
        return fail(RuntimeBankOutcome::bankHashMismatch,
                    "asset \"" + id + "\" is " + std::to_string(size) +
                        " bytes, manifest declares " + declaredSizeText(declared));
      if (size > kMaxAssetBytes)
        return fail(RuntimeBankOutcome::bankTooLarge,
                    "asset \"" + id + "\" is " + std::to_string(size) + " bytes, more than the " +
                        std::to_string(kMaxAssetBytes) + " bytes a bank can hold");
      if (!sha256.empty()) {
        std::string digest;
        if (!hashFile(file, digest)) return missingAsset(id, path);
        if (digest != sha256)
          return fail(RuntimeBankOutcome::bankHashMismatch,
                      "asset \"" + id + "\" sha256 " + digest.substr(0, 16) +
                          "\xE2\x80\xA6 does not match the manifest");
      }
      assets_[id] = VerifiedAsset{path, file.version()};
    }
    return true;
  }

  // The totals, from the entries' file sizes alone. An entry that will fail its own checks adds
  // nothing, and neither does a file too large for a bank, which is refused as such when its entry
  // is verified.
  bool assetsFitTheLoad(const JsonValue& table) {
    size_t entries = 0;
    for (const JsonValue& entry : table.array) entries += entry.type == JsonValue::kObject ? 1 : 0;
    if (entries > kMaxAssetEntries)
      return fail(RuntimeBankOutcome::bankTooLarge,
                  "bank.json declares " + std::to_string(entries) + " assets, more than the " +
                      std::to_string(kMaxAssetEntries) + " a load verifies");
    uint64_t total = 0;
    for (const JsonValue& entry : table.array) {
      if (entry.type != JsonValue::kObject || entry.str("id", "").empty() ||
          entry.str("codec", "wav") != "wav")
        continue;
      const std::string path = entry.str("path", "");
      platform::ReadableFile file;
      if (path.empty() || !pathIsContained(path) || !file.open(joinPath(folder_, path)) ||
          file.size() > kMaxAssetBytes)
        continue;
      total += file.size();
      if (total > kMaxVerifiedBytes)
        return fail(RuntimeBankOutcome::bankTooLarge, "the assets of bank.json are more than the " +
                                                          std::to_string(kMaxVerifiedBytes) +
                                                          " bytes a load verifies");
    }
    return true;
  }

  void stagePositionings() {
    for (const char* list : {"instruments", "kits"}) {
      const JsonValue* entries = arrayMember(manifest_, list);
      if (entries == nullptr) continue;
      for (const JsonValue& entry : entries->array) {
        if (entry.type != JsonValue::kObject) continue;
        const std::string id = entry.str("id", "");
        if (id.empty()) continue;
        result_.bank.positionings.push_back(StagedPositioning{id, entry.str("name", ""), list});
      }
    }
  }

  // The finite numbers of a preset document's "params", in key order; empty when the document
  // cannot be used. Each document is read once per load.
  bool presetParams(const std::string& document, const PresetParams*& params) {
    const std::string path = joinPath(folder_, document);
    auto known = presetDocuments_.find(path);
    if (known == presetDocuments_.end()) {
      PresetParams read;
      std::vector<uint8_t> bytes;
      const DocumentRead got = readDocumentBytes(path, bytes);
      if (got == DocumentRead::overBudget) return documentsOverBudget();
      JsonValue doc;
      if (got == DocumentRead::ok && parseJsonDocument(bytes, doc) &&
          doc.type == JsonValue::kObject) {
        if (const JsonValue* values = member(doc, "params", JsonValue::kObject)) {
          for (const auto& [key, value] : values->object) {
            if (value.type == JsonValue::kNumber && std::isfinite(value.number))
              read.emplace_back(key, value.number);
          }
        }
      }
      known = presetDocuments_.emplace(path, std::move(read)).first;
    }
    params = &known->second;
    return true;
  }

  bool stagePresets() {
    const JsonValue* entries = arrayMember(manifest_, "presets");
    if (entries == nullptr) return true;
    for (const JsonValue& entry : entries->array) {
      if (entry.type != JsonValue::kObject) continue;
      StagedPreset preset;
      preset.id = entry.str("id", "");
      if (preset.id.empty()) continue;
      preset.name = entry.str("name", "");
      if (preset.name.empty()) preset.name = preset.id;
      preset.instrument = entry.str("instrument", "");
      const std::string document = entry.str("document", "");
      if (document.empty() || !pathIsContained(document)) continue;
      const PresetParams* params = nullptr;
      if (!presetParams(document, params)) return false;
      if (params->empty()) continue;
      if (result_.bank.presets.size() == kMaxPresets)
        return fail(RuntimeBankOutcome::bankTooLarge,
                    "bank.json lists more than " + std::to_string(kMaxPresets) + " usable presets");
      preset.params = *params;
      keptPresetBytes_ += presetBytes(preset);
      if (keptPresetBytes_ > kMaxPresetBytes)
        return fail(RuntimeBankOutcome::bankTooLarge, "the presets of bank.json hold more than " +
                                                          std::to_string(kMaxPresetBytes) +
                                                          " bytes");
      result_.bank.presets.push_back(std::move(preset));
    }
    return true;
  }

  bool stageInstrument() {
    StagedBank& bank = result_.bank;
    const JsonValue* chosen = nullptr;
    for (const char* list : {"instruments", "kits"}) {
      const JsonValue* entries = arrayMember(manifest_, list);
      if (entries == nullptr) continue;
      for (const JsonValue& entry : entries->array) {
        if (entry.type != JsonValue::kObject || entry.str("document", "").empty()) continue;
        if (!instrument_.empty() && entry.str("id", "") != instrument_) continue;
        chosen = &entry;
        bank.instrumentKind = list;
        break;
      }
      if (chosen != nullptr) break;
    }
    if (chosen == nullptr) {
      if (instrument_.empty()) return fail(RuntimeBankOutcome::bankMalformed, kNoInstrument);
      std::string message = "bank " + bank.id + " has no instrument or kit \"" + instrument_ + "\"";
      if (bank.positionings.empty()) {
        message += " (the bank lists none)";
      } else {
        message += " (known: ";
        for (size_t i = 0; i < bank.positionings.size(); ++i) {
          if (i != 0) message += ", ";
          message += bank.positionings[i].id;
        }
        message += ")";
      }
      return fail(RuntimeBankOutcome::bankInstrumentUnknown, std::move(message));
    }
    bank.instrumentId = chosen->str("id", "");
    bank.instrumentName = chosen->str("name", "");

    const std::string document = chosen->str("document", "");
    if (!pathIsContained(document)) return fail(RuntimeBankOutcome::bankMalformed, kNoInstrument);
    std::vector<uint8_t> bytes;
    const DocumentRead got = readDocumentBytes(joinPath(folder_, document), bytes);
    if (got == DocumentRead::overBudget) return documentsOverBudget();
    if (got != DocumentRead::ok)
      return fail(RuntimeBankOutcome::bankMissing, "instrument document missing: " + document);
    if (!parseJsonDocument(bytes, instrumentDoc_) || instrumentDoc_.type != JsonValue::kObject)
      return fail(RuntimeBankOutcome::bankMalformed, "instrument document is not a JSON object");
    const std::string format = instrumentDoc_.str("format", "");
    if (format != kInstrumentFormat)
      return fail(RuntimeBankOutcome::bankMalformed, "instrument document format is \"" + format +
                                                         "\", expected " + kInstrumentFormat);
    const JsonValue* zones = arrayMember(instrumentDoc_, "zones");
    if (zones == nullptr || zones->array.empty())
      return fail(RuntimeBankOutcome::bankMalformed, "instrument document declares no zones");
    return true;
  }

  bool stageZones() {
    const std::vector<JsonValue>& zones = instrumentDoc_.find("zones")->array;
    // First pass: every zone names a declared asset, and each used asset is a WAV file we decode
    // (its chunks scanned once; the samples are read only when they have a place in the arena).
    for (const JsonValue& zone : zones) {
      if (zone.type != JsonValue::kObject) continue;
      const std::string assetId = zone.str("assetId", "");
      const auto asset = assets_.find(assetId);
      if (assetId.empty() || asset == assets_.end())
        return fail(RuntimeBankOutcome::bankMalformed,
                    "zone \"" + zone.str("id", "") + "\" names asset \"" + assetId +
                        "\" which the assetTable does not declare");
      if (layouts_.count(assetId) != 0) continue;
      platform::ReadableFile file;
      if (!reopen(assetId, asset->second, file)) return false;
      FileSource source(file);
      WavLayout layout;
      std::string error;
      const WavScan scan = scanWav(source, layout, error);
      if (scan == WavScan::unreadable) return missingAsset(assetId, asset->second.path);
      if (scan == WavScan::refused)
        return fail(RuntimeBankOutcome::bankUnsupportedCodec,
                    "asset \"" + assetId + "\": " + error);
      layouts_[assetId] = layout;
    }
    // Second pass: each used asset gets its place in the arena once, in the order of first use; the
    // arena's size is known before one sample is read.
    const uint64_t capacity = arenaCapacity_ == 0 ? kArenaAddressLimit : arenaCapacity_;
    const uint64_t limit = capacity < kArenaSampleBudget ? capacity : kArenaSampleBudget;
    std::vector<std::string> placed;
    uint64_t arenaLength = 0;
    for (const JsonValue& zone : zones) {
      if (zone.type != JsonValue::kObject) continue;
      const std::string assetId = zone.str("assetId", "");
      if (offsets_.count(assetId) != 0) continue;
      const uint64_t needed = arenaLength + layouts_[assetId].frames;
      if (needed > limit)
        return fail(RuntimeBankOutcome::bankTooLarge, "bank needs " + std::to_string(needed) +
                                                          " arena frames, the kernel published " +
                                                          std::to_string(limit));
      offsets_[assetId] = static_cast<uint32_t>(arenaLength);
      placed.push_back(assetId);
      arenaLength = needed;
    }
    std::vector<float>& arena = result_.bank.sampleArena;
    if (sink_ == nullptr) arena.resize(static_cast<size_t>(arenaLength));
    for (const std::string& assetId : placed) {
      platform::ReadableFile file;
      if (!reopen(assetId, assets_[assetId], file)) return false;
      FileSource source(file);
      const bool decoded =
          sink_ != nullptr
              ? decodeWavPieces(source, layouts_[assetId],
                                [this](const float* s, size_t n) { sink_->take(s, n); })
              : decodeWavSamples(source, layouts_[assetId], arena.data() + offsets_[assetId]);
      if (!decoded) return missingAsset(assetId, assets_[assetId].path);
    }
    // Third pass: the zones themselves.
    for (const JsonValue& zone : zones) {
      if (zone.type != JsonValue::kObject) continue;
      result_.bank.zones.push_back(stageZone(zone));
    }
    if (result_.bank.zones.empty() || arenaLength == 0)
      return fail(RuntimeBankOutcome::bankMalformed, "bank staged no zones or no samples");
    result_.bank.sampleRate = result_.bank.zones.front().sampleRate;
    return true;
  }

  StagedZone stageZone(const JsonValue& zone) {
    const std::string assetId = zone.str("assetId", "");
    const WavLayout& layout = layouts_[assetId];
    StagedZone z;
    z.id = zone.str("id", "");
    z.assetOffset = offsets_[assetId];
    z.assetFrames = static_cast<uint32_t>(layout.frames);
    z.sampleRate = layout.sampleRate;

    uint32_t s = numberBy(zone, "startFrame", 0, countRule);
    if (s >= z.assetFrames) s = 0;
    z.playOffset = z.assetOffset + s;
    z.playFrames = z.assetFrames - s;
    if (const JsonValue* end = member(zone, "endFrame", JsonValue::kNumber)) {
      const uint32_t e = countRule(end->number);
      if (e > s && e - s < z.playFrames) z.playFrames = e - s;
    }

    z.lowKey = numberBy(zone, "lowKey", 0, keyRule);
    z.highKey = numberBy(zone, "highKey", 127, keyRule);
    z.rootKey = numberBy(zone, "rootKey", 60, keyRule);
    z.keyTracking = flagOr(zone, "keyTracking", true);
    z.lowVelocity = numberBy(zone, "lowVelocity", 0, keyRule);
    z.highVelocity = numberBy(zone, "highVelocity", 127, keyRule);
    z.gain = numberOr(zone, "gain", 1.0);
    z.pan = numberOr(zone, "pan", 0.0);
    z.fineTuneCents = numberOr(zone, "fineTuneCents", 0.0);
    z.roundRobinGroup = numberBy(zone, "roundRobinGroup", 0, countRule);
    z.chokeGroup = numberBy(zone, "chokeGroup", 0, countRule);
    z.trigger = triggerCode(zone.str("trigger", "attack"));
    z.attackSeconds = numberOr(zone, "attackSeconds", 0.001);
    z.releaseSeconds = numberOr(zone, "releaseSeconds", 0.05);
    z.reverse = flagOr(zone, "reverse", false);
    z.filterCutoffHz = numberOr(zone, "filterCutoffHz", 0.0);
    z.filterResonance = numberOr(zone, "filterResonance", 0.0);

    const JsonValue* loopStart = zone.find("loopStartFrame");
    const JsonValue* loopEnd = zone.find("loopEndFrame");
    if (zone.str("loopMode", "none") == "forward" && loopStart != nullptr && loopEnd != nullptr &&
        loopStart->type != JsonValue::kNull && loopEnd->type != JsonValue::kNull) {
      const uint32_t ls = loopStart->type == JsonValue::kNumber ? countRule(loopStart->number) : 0;
      const uint32_t le = loopEnd->type == JsonValue::kNumber ? countRule(loopEnd->number) : 0;
      z.loopStartFrame = ls;
      z.loopEndFrame = le;
      if (ls >= s && le > ls && le - s <= z.playFrames) {
        z.loopEnabled = 1;
        z.loopStart = ls - s;
        z.loopEnd = le - s;
        const uint32_t c = numberBy(zone, "loopCrossfadeFrames", 0, countRule);
        z.loopCrossfadeFrames = c;
        z.loopCrossfade = c <= z.loopEnd - z.loopStart ? c : 0;
      }
    }
    return z;
  }

  const std::string& folder_;
  const uint64_t arenaCapacity_;
  const std::string& instrument_;
  SampleSink* const sink_;
  RuntimeBankLoad result_;
  JsonValue manifest_;
  JsonValue instrumentDoc_;
  uint64_t documentBytes_ = 0;
  std::map<std::string, PresetParams> presetDocuments_;  // by path
  uint64_t keptPresetBytes_ = 0;
  std::map<std::string, VerifiedAsset> assets_;
  std::map<std::string, WavLayout> layouts_;
  std::map<std::string, uint32_t> offsets_;
};

}  // namespace

RuntimeBankLoad loadRuntimeBank(const std::string& folder, uint64_t arenaCapacity,
                                const std::string& instrument, SampleSink* sink) {
  // Running out of memory anywhere in the load refuses the bank as one that does not fit; nothing
  // throws into the caller.
  try {
    return PackLoad(folder, arenaCapacity, instrument, sink).run();
  } catch (...) {
  }
  RuntimeBankLoad refused;
  refused.outcome = RuntimeBankOutcome::bankTooLarge;
  try {
    refused.message = "the bank does not fit in memory";
  } catch (...) {
  }
  return refused;
}

}  // namespace tarnu
