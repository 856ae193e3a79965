// Runtime health report and its "tarnu-plugin-runtime-diagnostic/v1" entry documents.
#include "diagnostics/runtime_health.h"

#include "core/json_writer.h"
#include "core/text_field.h"
#include "diagnostics/runtime_diagnostic_names.h"

namespace tarnu {

namespace {

// Builds a health report from a diagnostic list and the caller's identity and configuration. The
// entry count is first limited to the list's capacity, and that limited count drives the status,
// the counter, the entry array and the search for the first error. Entries are written as complete
// documents of their own on the same string, so the first error can be repeated through the same
// function. Severities are compared as ordered numbers, which places values beyond the enum above
// Fatal.
RuntimeDiagnosticSeverity severityOf(const tarnu_runtime_diagnostic& entry) {
  return static_cast<RuntimeDiagnosticSeverity>(entry.severity);
}

// Identity and configuration are the report's current arguments, not values stored when the entry
// was recorded, so entries in one report share them.
void appendRuntimeDiagnosticJson(std::string& out, const tarnu_runtime_diagnostic& entry,
                                 const char* moduleId, const char* version, double sampleRate,
                                 std::int32_t maxBlockFrames) {
  JsonWriter w(out);
  w.beginObject();
  w.key("format").string("tarnu-plugin-runtime-diagnostic/v1");
  w.key("schemaVersion").integer(1);
  w.key("sequence").integer(entry.sequence);
  w.key("code").string(runtimeDiagnosticCodeName(entry.code));
  w.key("severity").string(runtimeDiagnosticSeverityName(entry.severity));
  w.key("phase").string(runtimeDiagnosticPhaseName(entry.phase));
  w.key("component").string("shell");
  w.key("message").string(fieldText(entry.message));
  // Info and warning count as recoverable; error, fatal and larger values do not.
  w.key("recoverable").boolean(severityOf(entry) <= RuntimeDiagnosticSeverity::Warning);
  w.key("identity").beginObject();
  w.key("moduleId").string(moduleId != nullptr ? moduleId : "unknown");
  w.key("version").string(version != nullptr ? version : "unknown");
  w.key("target").string("vst3");
  w.endObject();
  w.key("configuration").beginObject();
  w.key("sampleRate").number(sampleRate);
  w.key("maxBlockFrames").integer(maxBlockFrames);
  w.endObject();
  // The count is fixed at 1 because the list stores repeated diagnostics as separate entries.
  w.key("occurrence").beginObject().key("count").integer(1).endObject();
  // Without detail text the whole "context" object is left out.
  if (entry.detail[0] != '\0')
    w.key("context").beginObject().key("detail").string(fieldText(entry.detail)).endObject();
  w.endObject();
}

// An error outranks a warning, and the failed flag alone is enough for "failed". One warning among
// info entries gives "degraded".
const char* statusOf(const tarnu_runtime_diagnostic_ring& ring, std::uint32_t held, bool failed) {
  bool error = failed;
  // Refused entries left no severity behind, so their number alone rules out "healthy".
  bool warning = ring.dropped != 0;
  for (std::uint32_t i = 0; i < held; ++i) {
    const RuntimeDiagnosticSeverity severity = severityOf(ring.entries[i]);
    if (severity >= RuntimeDiagnosticSeverity::Error) error = true;
    if (severity == RuntimeDiagnosticSeverity::Warning) warning = true;
  }
  if (error) return "failed";
  return warning ? "degraded" : "healthy";
}

}  // namespace

std::string writeRuntimeHealthJson(const tarnu_runtime_diagnostic_ring& ring, const char* moduleId,
                                   const char* version, double sampleRate,
                                   std::int32_t maxBlockFrames, bool failed) {
  // A copy handed in from outside may claim more entries than the list can hold.
  const std::uint32_t held =
      ring.count < kTarnuRuntimeDiagnosticCapacity ? ring.count : kTarnuRuntimeDiagnosticCapacity;
  std::string out;
  JsonWriter w(out);
  w.beginObject();
  w.key("format").string("tarnu-runtime-health/v1");
  w.key("schemaVersion").integer(1);
  w.key("instanceId").string("vst3");
  // This depends on the flag alone: an error entry with failed = false gives lifecycle
  // "configured" next to status "failed".
  w.key("lifecycle").string(failed ? "failed" : "configured");
  w.key("status").string(statusOf(ring, held, failed));
  w.key("counters").beginObject();
  w.key("diagnostics").integer(held);
  // The dot is part of one flat key, not a nested object.
  w.key("diagnostics.dropped").integer(ring.dropped);
  w.endObject();
  w.key("diagnostics").beginArray();
  for (std::uint32_t i = 0; i < held; ++i)
    appendRuntimeDiagnosticJson(w.valueText(), ring.entries[i], moduleId, version, sampleRate,
                                maxBlockFrames);
  w.endArray();
  // The list keeps the sequence of its first error rather than an index, so the entry has to be
  // searched for.
  if (ring.firstErrorSequence != 0) {
    for (std::uint32_t i = 0; i < held; ++i) {
      if (ring.entries[i].sequence != ring.firstErrorSequence) continue;
      // The key is written after a match, so "firstError" is absent when no held entry has that
      // sequence.
      appendRuntimeDiagnosticJson(w.key("firstError").valueText(), ring.entries[i], moduleId,
                                  version, sampleRate, maxBlockFrames);
      break;
    }
  }
  w.endObject();
  return out;
}

}  // namespace tarnu
