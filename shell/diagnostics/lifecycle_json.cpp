// Lifecycle event objects and "tarnu.lifecycle" messages.
#include "diagnostics/lifecycle_json.h"

#include "diagnostics/json_members.h"
#include "core/json_text.h"

namespace tarnu {

namespace {

void appendDetail(std::string& out, const DiagnosticLifecycleEvent& event) {
    out += '{';
    bool first = true;
    const std::uint32_t n = event.fieldCount < DiagnosticLifecycleEvent::kMaxFields
                                ? event.fieldCount
                                : DiagnosticLifecycleEvent::kMaxFields;
    for (std::uint32_t i = 0; i < n; ++i) {
        const DiagnosticLifecycleField& field = event.fields[i];
        if (!first) out += ',';
        first = false;
        appendJsonQuotedField(out, field.name);
        out += ':';
        switch (field.type) {
        case DiagnosticFieldType::Number: jsonAppendNumber(out, field.number); break;
        case DiagnosticFieldType::String: appendJsonQuotedField(out, field.text); break;
        case DiagnosticFieldType::Boolean: appendJsonBool(out, field.boolean != 0); break;
        default: out += "null"; break;
        }
    }
    out += '}';
}

template <typename EventAt>
void appendMessage(std::string& out, std::uint32_t n, std::uint32_t dropped, EventAt eventAt) {
    out += "{\"type\":\"tarnu.lifecycle\",\"events\":[";
    for (std::uint32_t i = 0; i < n; ++i) {
        if (i != 0) out += ',';
        writeDiagnosticLifecycleEventJson(out, eventAt(i));
    }
    out += ']';
    if (dropped != 0) {
        out += ",\"dropped\":";
        jsonAppendNumber(out, static_cast<double>(dropped));
    }
    out += '}';
}

} // namespace

void writeDiagnosticLifecycleEventJson(std::string& out, const DiagnosticLifecycleEvent& event) {
    out += "{\"seq\":";
    jsonAppendNumber(out, static_cast<double>(event.seq));
    out += ",\"timeMs\":";
    jsonAppendNumber(out, event.timeMs);
    if (event.atFrame >= 0) {
        out += ",\"atFrame\":";
        jsonAppendNumber(out, static_cast<double>(event.atFrame));
    }
    out += ",\"kind\":";
    const char* name = diagnosticLifecycleKindName(event.kind);
    jsonAppendQuoted(out, name != nullptr ? name : "runtimeDiagnostic");
    if (event.fieldCount != 0) {
        out += ",\"detail\":";
        appendDetail(out, event);
    }
    out += '}';
}

bool writeDiagnosticLifecycleJson(std::string& out, const DiagnosticLifecycleEvent* events,
                                  std::uint32_t n, std::uint32_t dropped) {
    if (events == nullptr || n == 0) return false;
    const std::uint32_t held = n < DiagnosticLifecycleLog::kCapacity ? n
                                                                      : DiagnosticLifecycleLog::kCapacity;
    appendMessage(out, held, dropped,
                  [events](std::uint32_t i) -> const DiagnosticLifecycleEvent& { return events[i]; });
    return true;
}

bool writeDiagnosticLifecycleReplayJson(std::string& out, const DiagnosticLifecycleLog& log) {
    if (log.count() == 0) return false;
    appendMessage(out, log.count(), log.dropped(),
                  [&log](std::uint32_t i) -> const DiagnosticLifecycleEvent& { return log.at(i); });
    return true;
}

} // namespace tarnu
