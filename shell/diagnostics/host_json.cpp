// Host document, host delta, change classification and the host-change message.
#include "diagnostics/host_json.h"

#include "core/json_writer.h"
#include "core/text_field.h"

namespace tarnu {

namespace {

// Turns host fact records into JSON: a full document for one record, a delta with the reported
// differences between two, and a change message that wraps the delta with an event. The full
// document and the delta share the helpers for names, tail and buses, so those members look the
// same in both. The change message builds the delta first and stops when it is empty, then asks
// the classifier for one kind. The delta and the classifier use the same comparison helpers for
// buses, tail and bypass.
const char* validatorName(std::uint8_t value) {
  // Index 0 is null, as is the result for a value outside the table, so the document leaves the
  // member out in both cases.
  static constexpr const char* NAMES[] = {nullptr, "pluginval",           "clap-validator",
                                          "auval", "steinberg-validator", "tarnu-probe"};
  return value < sizeof NAMES / sizeof NAMES[0] ? NAMES[value] : nullptr;
}

const char* processModeName(std::uint8_t value) {
  static constexpr const char* NAMES[] = {"realtime", "offline", "prefetch"};
  return value < sizeof NAMES / sizeof NAMES[0] ? NAMES[value] : "realtime";
}

// The value is a string or a number depending on the kind, so readers of the member must accept
// both.
void appendTail(JsonWriter& w, const HostFacts& f) {
  if (f.tailKind == static_cast<std::uint8_t>(HostTailKind::Infinite))
    w.string("infinite");
  else if (f.tailKind == static_cast<std::uint8_t>(HostTailKind::Samples))
    w.number(f.tailSamples);
  else
    w.string("unreported");
}

// Keeps loops inside the array even when busCount holds more than eight.
std::uint32_t heldBuses(const HostFacts& f) {
  return f.busCount < HostFacts::kMaxBuses ? f.busCount : HostFacts::kMaxBuses;
}

void appendBuses(JsonWriter& w, const HostFacts& f) {
  w.beginArray();
  const std::uint32_t n = heldBuses(f);
  for (std::uint32_t i = 0; i < n; ++i) {
    const HostBusFact& bus = f.buses[i];
    w.beginObject();
    w.key("id").string(fieldText(bus.id));
    w.key("direction").string(bus.isInput != 0 ? "input" : "output");
    w.key("channels").number(bus.channels);
    w.key("active").boolean(bus.active != 0);
    w.stringIfAny("layout", fieldText(bus.layout));
    w.endObject();
  }
  w.endArray();
}

bool busesDiffer(const HostFacts& a, const HostFacts& b) {
  if (a.busCount != b.busCount) return true;
  // The counts are equal from here on, so the limit taken from b holds for a too. Buses are
  // compared by position, so the same buses in another order count as a change.
  const std::uint32_t n = heldBuses(b);
  for (std::uint32_t i = 0; i < n; ++i) {
    const HostBusFact& x = a.buses[i];
    const HostBusFact& y = b.buses[i];
    if (x.isInput != y.isInput || x.channels != y.channels || x.active != y.active ||
        fieldText(x.id) != fieldText(y.id) || fieldText(x.layout) != fieldText(y.layout))
      return true;
  }
  return false;
}

bool tailDiffers(const HostFacts& a, const HostFacts& b) {
  return a.tailKind != b.tailKind || a.tailSamples != b.tailSamples;
}

// Only a known current state can be a change. Going from unknown to known counts even when
// bypassed is 0 in both, while going from known to unknown does not.
bool bypassChanged(const HostFacts& previous, const HostFacts& current) {
  return current.bypassKnown == 1 &&
         (previous.bypassKnown != 1 || previous.bypassed != current.bypassed);
}

}  // namespace

void writeDiagnosticHostJson(std::string& out, const HostFacts& f) {
  JsonWriter w(out);
  w.beginObject();
  w.stringIfAny("hostName", fieldText(f.hostName));
  w.stringIfAny("hostVersion", fieldText(f.hostVersion));
  w.stringIfAny("hostPath", fieldText(f.hostPath));
  if (const char* validator = validatorName(f.validatorHost))
    w.key("validatorHost").string(validator);
  w.key("sampleRate").number(f.sampleRate);
  w.key("maxBlockFrames").number(f.maxBlockFrames);
  // The default of -1 means no block has been recorded, so the member is left out.
  if (f.lastBlockFrames >= 0) w.key("lastBlockFrames").number(f.lastBlockFrames);
  w.key("processMode").string(processModeName(f.processMode));
  w.key("sampleSize").number(f.sampleSize);
  w.key("latencySamples").number(f.latencySamples);
  // key() returns the same writer, so the helper's value lands right after the colon.
  appendTail(w.key("tailSamples"), f);
  if (f.internalSampleRate > 0) w.key("internalSampleRate").number(f.internalSampleRate);
  appendBuses(w.key("buses"), f);
  if (f.bypassKnown == 1) w.key("bypassed").boolean(f.bypassed != 0);
  w.endObject();
}

bool writeDiagnosticHostDeltaJson(std::string& out, const HostFacts& p, const HostFacts& c) {
  // Remembered so that the opening brace can be taken back without touching the caller's earlier
  // text.
  const std::size_t start = out.size();
  JsonWriter w(out);
  w.beginObject();
  if (p.sampleRate != c.sampleRate) w.key("sampleRate").number(c.sampleRate);
  if (p.maxBlockFrames != c.maxBlockFrames) w.key("maxBlockFrames").number(c.maxBlockFrames);
  if (p.lastBlockFrames != c.lastBlockFrames && c.lastBlockFrames >= 0)
    w.key("lastBlockFrames").number(c.lastBlockFrames);
  if (p.processMode != c.processMode) w.key("processMode").string(processModeName(c.processMode));
  if (p.sampleSize != c.sampleSize) w.key("sampleSize").number(c.sampleSize);
  if (p.latencySamples != c.latencySamples) w.key("latencySamples").number(c.latencySamples);
  if (tailDiffers(p, c)) appendTail(w.key("tailSamples"), c);
  if (p.internalSampleRate != c.internalSampleRate && c.internalSampleRate > 0)
    w.key("internalSampleRate").number(c.internalSampleRate);
  if (busesDiffer(p, c)) appendBuses(w.key("buses"), c);
  if (bypassChanged(p, c)) w.key("bypassed").boolean(c.bypassed != 0);
  // Members end in a digit, a letter, a quote or a square bracket, so a brace as the last byte can
  // only be the opening one.
  if (out.back() == '{') {  // nothing changed: leave the text as it was
    out.resize(start);
    return false;
  }
  w.endObject();
  return true;
}

// The first difference found wins, so the order of the tests is the priority: a new sample rate
// together with new buses gives "sampleRateChanged", while the delta carries both. A member added
// to the delta needs a test here too, or its message goes out without an event.
const char* diagnosticHostChangeKind(const HostFacts& p, const HostFacts& c) {
  if (p.sampleRate != c.sampleRate) return "sampleRateChanged";
  if (p.maxBlockFrames != c.maxBlockFrames) return "blockSizeChanged";
  if (busesDiffer(p, c)) return "busLayoutChanged";
  if (p.latencySamples != c.latencySamples) return "latencyChanged";
  if (tailDiffers(p, c)) return "tailChanged";
  if (p.processMode != c.processMode) return "processModeChanged";
  if (bypassChanged(p, c)) return "bypassChanged";
  if (p.lastBlockFrames != c.lastBlockFrames) return "blockSizeChanged";
  if (p.sampleSize != c.sampleSize) return "configured";
  if (p.internalSampleRate != c.internalSampleRate) return "sampleRateChanged";
  return nullptr;
}

bool writeDiagnosticHostChangedJson(std::string& out, const HostFacts& previous,
                                    const HostFacts& current, std::uint32_t seq, double timeMs) {
  // Built in its own string, so `out` stays untouched when there is nothing to report.
  std::string delta;
  if (!writeDiagnosticHostDeltaJson(delta, previous, current)) return false;
  const char* kind = diagnosticHostChangeKind(previous, current);
  JsonWriter w(out);
  // The outer object is left open so that the event can follow the host member.
  w.beginObject().key("type").string("tarnu.hostChanged").key("host").json(delta);
  if (kind != nullptr) {
    w.key("event").beginObject();
    // A double holds every uint32 exactly, but the shortest form may use an exponent: 100000 is
    // written as 1e+05.
    w.key("seq").number(static_cast<double>(seq));
    w.key("timeMs").number(timeMs);
    w.key("kind").string(kind);
    w.endObject();
  }
  w.endObject();
  return true;
}

}  // namespace tarnu
