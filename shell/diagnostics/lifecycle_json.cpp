// Lifecycle event objects and "tarnu.lifecycle" messages.
#include "diagnostics/lifecycle_json.h"

#include "core/json_writer.h"
#include "core/text_field.h"

namespace tarnu {

namespace {

// Appends lifecycle events to the caller's string as JSON. The two message functions turn away
// empty input before writing, then give appendMessage a count and an index-to-event callable, so a
// plain array and the log's ring share one envelope. For each index, appendMessage lets the event
// writer work on the same string through valueText(), which keeps one event identical inside and
// outside a message. An event with detail fields hands its open "detail" key to appendDetail,
// which cuts the field count to the array size and picks the JSON type from the field's type tag.
void appendDetail(JsonWriter& w, const DiagnosticLifecycleEvent& event) {
  w.beginObject();
  const std::uint32_t n = event.fieldCount < DiagnosticLifecycleEvent::kMaxFields
                              ? event.fieldCount
                              : DiagnosticLifecycleEvent::kMaxFields;
  for (std::uint32_t i = 0; i < n; ++i) {
    const DiagnosticLifecycleField& field = event.fields[i];
    w.key(fieldText(field.name));
    switch (field.type) {
      case DiagnosticFieldType::Number: w.number(field.number); break;
      case DiagnosticFieldType::String: w.string(fieldText(field.text)); break;
      case DiagnosticFieldType::Boolean: w.boolean(field.boolean != 0); break;
      // Null fields land here together with type values outside the enum, so the key written above
      // still gets a value.
      default: w.null(); break;
    }
  }
  w.endObject();
}

// The callable hides the storage order; index 0 is simply the first event to write.
template <typename EventAt>
void appendMessage(std::string& out, std::uint32_t n, std::uint32_t dropped, EventAt eventAt) {
  JsonWriter w(out);
  w.beginObject().key("type").string("tarnu.lifecycle");
  w.key("events").beginArray();
  for (std::uint32_t i = 0; i < n; ++i)
    writeDiagnosticLifecycleEventJson(w.valueText(), eventAt(i));
  w.endArray();
  if (dropped != 0) w.key("dropped").number(static_cast<double>(dropped));
  w.endObject();
}

}  // namespace

void writeDiagnosticLifecycleEventJson(std::string& out, const DiagnosticLifecycleEvent& event) {
  JsonWriter w(out);
  w.beginObject();
  w.key("seq").number(static_cast<double>(event.seq));
  w.key("timeMs").number(event.timeMs);
  // The default of -1 means no frame, so negative values leave the member out while frame 0 is
  // written.
  if (event.atFrame >= 0) w.key("atFrame").number(static_cast<double>(event.atFrame));
  const char* name = diagnosticLifecycleKindName(event.kind);
  // A kind without a name, such as 23, is reported as "runtimeDiagnostic", so the member stays a
  // string.
  w.key("kind").string(name != nullptr ? name : "runtimeDiagnostic");
  if (event.fieldCount != 0) appendDetail(w.key("detail"), event);
  w.endObject();
}

bool writeDiagnosticLifecycleJson(std::string& out, const DiagnosticLifecycleEvent* events,
                                  std::uint32_t n, std::uint32_t dropped) {
  if (events == nullptr || n == 0) return false;
  // With n = 300 the first 256 events are written, and the 44 left out do not raise "dropped",
  // which is the caller's number.
  const std::uint32_t held =
      n < DiagnosticLifecycleLog::kCapacity ? n : DiagnosticLifecycleLog::kCapacity;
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

}  // namespace tarnu
