// The controller's lifecycle log: the last 256 events of the plug-in instance, each with a kind,
// sequence number, time, optional frame and up to six named detail fields.
#pragma once

#include <cstdint>

namespace tarnu {

enum class DiagnosticLifecycleKind : std::uint8_t {
  Created = 0,
  Configured = 1,
  Activated = 2,
  Deactivated = 3,
  Reset = 4,
  Destroyed = 5,
  EditorOpened = 6,
  EditorClosed = 7,
  EditorError = 8,
  StateSaved = 9,
  StateRestored = 10,
  PresetLoaded = 11,
  PresetSaved = 12,
  LatencyChanged = 13,
  TailChanged = 14,
  TempoChanged = 15,
  TimeSignatureChanged = 16,
  SampleRateChanged = 17,
  BlockSizeChanged = 18,
  BusLayoutChanged = 19,
  ProcessModeChanged = 20,
  BypassChanged = 21,
  CcMapChanged = 22,
  Stimulus = 24,
  RuntimeDiagnostic = 25,
};

// Names indexed by kind value; null where a value has no name (23 and above 25).
extern const char* const kLifecycleKindNames[26];

// The kind's name, or null for a value without a name.
const char* diagnosticLifecycleKindName(DiagnosticLifecycleKind kind);

// Exact, case-sensitive match against the names; false (kind untouched) for null or no match.
bool diagnosticLifecycleKindFromName(const char* name, DiagnosticLifecycleKind& kind);

enum class DiagnosticFieldType : std::uint8_t { Null = 0, Number = 1, String = 2, Boolean = 3 };

struct DiagnosticLifecycleField {
  char name[24] = {};
  DiagnosticFieldType type = DiagnosticFieldType::Null;
  double number = 0;
  std::uint8_t boolean = 0;
  char text[64] = {};
};

struct DiagnosticLifecycleEvent {
  static constexpr std::uint32_t kMaxFields = 6;

  std::uint32_t seq = 0;
  double timeMs = 0;
  std::int64_t atFrame = -1;
  DiagnosticLifecycleKind kind = DiagnosticLifecycleKind::Created;
  DiagnosticLifecycleField fields[kMaxFields] = {};
  std::uint32_t fieldCount = 0;

  // A seventh field is ignored; names are cut to 23 bytes, texts to 63; null texts give "".
  void addNumber(const char* name, double value);
  void addString(const char* name, const char* text);
  void addBool(const char* name, bool value);
  void addNull(const char* name);
};

// Monotonic clock in nanoseconds; 0 means the clock could not be read.
struct MonotonicClock {
  std::int64_t (*readNs)(void* context) = nullptr;
  void* context = nullptr;
};

// The steady clock of the standard library.
MonotonicClock steadyMonotonicClock();

class DiagnosticLifecycleLog {
 public:
  static constexpr std::uint32_t kCapacity = 256;

  // An empty log whose clock starts now.
  DiagnosticLifecycleLog();
  explicit DiagnosticLifecycleLog(MonotonicClock clock);

  // Milliseconds since construction; 0 whenever the reading is not after the start.
  double nowMs() const;

  // Starts a new event, overwriting the oldest when 256 are held. The reference stays valid
  // until 256 further events are recorded; callers add their detail fields at once.
  DiagnosticLifecycleEvent& record(DiagnosticLifecycleKind kind, std::int64_t atFrame);

  // The i-th held event from the oldest; a position beyond the held events gives the oldest.
  const DiagnosticLifecycleEvent& at(std::uint32_t i) const;

  std::uint32_t count() const { return count_; }
  std::uint32_t dropped() const { return dropped_; }
  std::uint32_t head() const { return head_; }
  std::uint32_t lastSeq() const { return seq_; }

 private:
  std::int64_t readClock() const;

  MonotonicClock clock_;
  DiagnosticLifecycleEvent events_[kCapacity];
  std::uint32_t head_ = 0;
  std::uint32_t count_ = 0;
  std::uint32_t dropped_ = 0;
  std::uint32_t seq_ = 0;
  std::int64_t startNs_ = 0;
};

}  // namespace tarnu
