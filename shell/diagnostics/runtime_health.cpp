// Runtime health report and its "tarnu-plugin-runtime-diagnostic/v1" entry documents.
#include "diagnostics/runtime_health.h"

#include "diagnostics/json_members.h"
#include "diagnostics/runtime_diagnostic_names.h"
#include "core/json_text.h"

namespace tarnu {

namespace {

RuntimeDiagnosticSeverity severityOf(const tarnu_runtime_diagnostic& entry) {
    return static_cast<RuntimeDiagnosticSeverity>(entry.severity);
}

void appendRuntimeDiagnosticJson(std::string& out, const tarnu_runtime_diagnostic& entry,
                                 const char* moduleId, const char* version, double sampleRate,
                                 std::int32_t maxBlockFrames) {
    out += "{\"format\":\"tarnu-plugin-runtime-diagnostic/v1\",\"schemaVersion\":1,\"sequence\":";
    appendJsonDecimal(out, entry.sequence);
    out += ",\"code\":";
    jsonAppendQuoted(out, runtimeDiagnosticCodeName(entry.code));
    out += ",\"severity\":";
    jsonAppendQuoted(out, runtimeDiagnosticSeverityName(entry.severity));
    out += ",\"phase\":";
    jsonAppendQuoted(out, runtimeDiagnosticPhaseName(entry.phase));
    out += ",\"component\":\"shell\",\"message\":";
    appendJsonQuotedField(out, entry.message);
    out += ",\"recoverable\":";
    appendJsonBool(out, severityOf(entry) <= RuntimeDiagnosticSeverity::Warning);
    out += ",\"identity\":{\"moduleId\":";
    jsonAppendQuoted(out, moduleId != nullptr ? moduleId : "unknown");
    out += ",\"version\":";
    jsonAppendQuoted(out, version != nullptr ? version : "unknown");
    out += ",\"target\":\"vst3\"},\"configuration\":{\"sampleRate\":";
    jsonAppendNumber(out, sampleRate);
    out += ",\"maxBlockFrames\":";
    appendJsonDecimal(out, maxBlockFrames);
    out += "},\"occurrence\":{\"count\":1}";
    if (entry.detail[0] != '\0') {
        out += ",\"context\":{\"detail\":";
        appendJsonQuotedField(out, entry.detail);
        out += '}';
    }
    out += '}';
}

const char* statusOf(const tarnu_runtime_diagnostic_ring& ring, std::uint32_t held, bool failed) {
    bool error = failed;
    bool warning = ring.dropped != 0;
    for (std::uint32_t i = 0; i < held; ++i) {
        const RuntimeDiagnosticSeverity severity = severityOf(ring.entries[i]);
        if (severity >= RuntimeDiagnosticSeverity::Error) error = true;
        if (severity == RuntimeDiagnosticSeverity::Warning) warning = true;
    }
    if (error) return "failed";
    return warning ? "degraded" : "healthy";
}

} // namespace

std::string writeRuntimeHealthJson(const tarnu_runtime_diagnostic_ring& ring, const char* moduleId,
                                   const char* version, double sampleRate,
                                   std::int32_t maxBlockFrames, bool failed) {
    // A copy handed in from outside may claim more entries than the list can hold.
    const std::uint32_t held =
        ring.count < kTarnuRuntimeDiagnosticCapacity ? ring.count : kTarnuRuntimeDiagnosticCapacity;
    std::string out;
    out += "{\"format\":\"tarnu-runtime-health/v1\",\"schemaVersion\":1,\"instanceId\":\"vst3\","
           "\"lifecycle\":";
    jsonAppendQuoted(out, failed ? "failed" : "configured");
    out += ",\"status\":";
    jsonAppendQuoted(out, statusOf(ring, held, failed));
    out += ",\"counters\":{\"diagnostics\":";
    appendJsonDecimal(out, held);
    out += ",\"diagnostics.dropped\":";
    appendJsonDecimal(out, ring.dropped);
    out += "},\"diagnostics\":[";
    for (std::uint32_t i = 0; i < held; ++i) {
        if (i != 0) out += ',';
        appendRuntimeDiagnosticJson(out, ring.entries[i], moduleId, version, sampleRate,
                                    maxBlockFrames);
    }
    out += ']';
    if (ring.firstErrorSequence != 0) {
        for (std::uint32_t i = 0; i < held; ++i) {
            if (ring.entries[i].sequence != ring.firstErrorSequence) continue;
            out += ",\"firstError\":";
            appendRuntimeDiagnosticJson(out, ring.entries[i], moduleId, version, sampleRate,
                                        maxBlockFrames);
            break;
        }
    }
    out += '}';
    return out;
}

} // namespace tarnu
