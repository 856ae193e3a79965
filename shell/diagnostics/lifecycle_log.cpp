// Lifecycle log: kind names, detail fields, recording into the ring, and the clock.
#include "diagnostics/lifecycle_log.h"
#include "core/text_field.h"

#include <chrono>
#include <cstring>

namespace tarnu {

// Keeps recent lifecycle events in a fixed ring and maps kinds to and from their names. A caller
// starts an event with record(), which stamps sequence, time, frame and kind, and then fills in
// detail through the add functions, which claim the next unused field. The ring is described by
// the oldest slot and the number held, and readers walk it through at(). Times are relative to a
// clock reading taken at construction. A name's position in this table is the kind's numeric
// value, so entries cannot be reordered, and the null at 23 holds that place open.
const char* const kLifecycleKindNames[26] = {
    "created",
    "configured",
    "activated",
    "deactivated",
    "reset",
    "destroyed",
    "editorOpened",
    "editorClosed",
    "editorError",
    "stateSaved",
    "stateRestored",
    "presetLoaded",
    "presetSaved",
    "latencyChanged",
    "tailChanged",
    "tempoChanged",
    "timeSignatureChanged",
    "sampleRateChanged",
    "blockSizeChanged",
    "busLayoutChanged",
    "processModeChanged",
    "bypassChanged",
    "ccMapChanged",
    nullptr,
    "stimulus",
    "runtimeDiagnostic",
};

const char* diagnosticLifecycleKindName(DiagnosticLifecycleKind kind) {
  const auto value = static_cast<std::uint32_t>(kind);
  constexpr std::uint32_t n = sizeof kLifecycleKindNames / sizeof kLifecycleKindNames[0];
  // The unsigned value needs one range test: 26 and above give null here, and 23 gives the null
  // stored in the table.
  return value < n ? kLifecycleKindNames[value] : nullptr;
}

bool diagnosticLifecycleKindFromName(const char* name, DiagnosticLifecycleKind& kind) {
  if (name == nullptr) return false;
  constexpr std::uint32_t n = sizeof kLifecycleKindNames / sizeof kLifecycleKindNames[0];
  for (std::uint32_t i = 0; i < n; ++i) {
    // The null test has to come first, because strcmp may not be given the empty place at 23.
    if (kLifecycleKindNames[i] != nullptr && std::strcmp(kLifecycleKindNames[i], name) == 0) {
      kind = static_cast<DiagnosticLifecycleKind>(i);
      return true;
    }
  }
  return false;
}

namespace {

// Claims the next field for the add functions. A null result means the event is full, and they
// then skip their write.
DiagnosticLifecycleField* nextField(DiagnosticLifecycleEvent& event, const char* name,
                                    DiagnosticFieldType type) {
  if (event.fieldCount >= DiagnosticLifecycleEvent::kMaxFields) return nullptr;
  DiagnosticLifecycleField& field = event.fields[event.fieldCount];
  // Clearing the slot first leaves the value members that do not match the type at their defaults.
  field = DiagnosticLifecycleField{};
  copyFieldText(field.name, name);
  field.type = type;
  event.fieldCount += 1;
  return &field;
}

std::int64_t readSteadyNs(void*) {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
}

}  // namespace

void DiagnosticLifecycleEvent::addNumber(const char* name, double value) {
  if (DiagnosticLifecycleField* f = nextField(*this, name, DiagnosticFieldType::Number))
    f->number = value;
}

void DiagnosticLifecycleEvent::addString(const char* name, const char* value) {
  if (DiagnosticLifecycleField* f = nextField(*this, name, DiagnosticFieldType::String))
    copyFieldText(f->text, value);
}

void DiagnosticLifecycleEvent::addBool(const char* name, bool value) {
  if (DiagnosticLifecycleField* f = nextField(*this, name, DiagnosticFieldType::Boolean))
    f->boolean = value ? 1 : 0;
}

void DiagnosticLifecycleEvent::addNull(const char* name) {
  // The result is not needed, since the type alone expresses the null.
  nextField(*this, name, DiagnosticFieldType::Null);
}

MonotonicClock steadyMonotonicClock() {
  MonotonicClock clock;
  clock.readNs = &readSteadyNs;
  return clock;
}

DiagnosticLifecycleLog::DiagnosticLifecycleLog() : DiagnosticLifecycleLog(steadyMonotonicClock()) {}

DiagnosticLifecycleLog::DiagnosticLifecycleLog(MonotonicClock clock) : clock_(clock) {
  // The clock is already in place from the initializer list, so this reading and the later ones in
  // nowMs() share one source.
  startNs_ = readClock();
}

std::int64_t DiagnosticLifecycleLog::readClock() const {
  if (clock_.readNs == nullptr) return 0;
  const std::int64_t ns = clock_.readNs(clock_.context);
  // A missing reader, a failed reading and a negative one all come out as 0.
  return ns > 0 ? ns : 0;
}

double DiagnosticLifecycleLog::nowMs() const {
  const std::int64_t now = readClock();
  // A failed reading of 0 also ends here, so the result cannot be negative. With a start of
  // 5000000 and a reading of 7500000 the result is 2.5.
  if (now <= startNs_) return 0;
  return static_cast<double>(now - startNs_) / 1000000.0;
}

DiagnosticLifecycleEvent& DiagnosticLifecycleLog::record(DiagnosticLifecycleKind kind,
                                                         std::int64_t atFrame) {
  // When full, the oldest event is given up by moving the head on and lowering the count, so the
  // slot computed below is the one just freed. With head 0 and count 256, head becomes 1, count
  // 255, and (1 + 255) % 256 is slot 0.
  if (count_ == kCapacity) {
    head_ = (head_ + 1) % kCapacity;
    count_ = kCapacity - 1;
    dropped_ += 1;
  }
  DiagnosticLifecycleEvent& event = events_[(head_ + count_) % kCapacity];
  // A reused slot still holds the overwritten event, so its detail fields and field count must be
  // cleared before the caller adds new ones.
  event = DiagnosticLifecycleEvent{};
  // Raised before use, so the first event has number 1 and a lastSeq() of 0 means nothing was
  // recorded yet.
  seq_ += 1;
  event.seq = seq_;
  event.timeMs = nowMs();
  event.atFrame = atFrame;
  event.kind = kind;
  count_ += 1;
  return event;
}

const DiagnosticLifecycleEvent& DiagnosticLifecycleLog::at(std::uint32_t i) const {
  // In an empty log this gives slot 0, which still holds a default event with sequence 0.
  const std::uint32_t j = i < count_ ? i : 0;
  return events_[(head_ + j) % kCapacity];
}

}  // namespace tarnu
