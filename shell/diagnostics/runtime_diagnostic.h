// The kernel engine's runtime diagnostic entries: the fill-once list of sequenced entries with
// texts, and the codes, severities and phases an entry carries.
#pragma once

#include <cstddef>
#include <cstdint>

enum : std::uint32_t {
  kTarnuRuntimeDiagnosticCapacity = 32,
  kTarnuRuntimeDiagnosticMessageBytes = 192,
  kTarnuRuntimeDiagnosticDetailBytes = 128,
};

// One entry; texts are NUL-terminated and the bytes after them are zero.
struct tarnu_runtime_diagnostic {
  std::uint32_t sequence;
  std::uint32_t code;
  std::uint8_t severity;
  std::uint8_t phase;
  std::uint16_t reserved;
  char message[kTarnuRuntimeDiagnosticMessageBytes];
  char detail[kTarnuRuntimeDiagnosticDetailBytes];
};

// Holds the first 32 records of an engine's life; later ones only raise `dropped`.
struct tarnu_runtime_diagnostic_ring {
  std::uint32_t version;
  std::uint32_t nextSequence;
  std::uint32_t dropped;
  std::uint32_t firstErrorSequence;
  std::uint32_t count;
  tarnu_runtime_diagnostic entries[kTarnuRuntimeDiagnosticCapacity];
};

namespace tarnu {

using ::tarnu_runtime_diagnostic;
using ::tarnu_runtime_diagnostic_ring;

enum class RuntimeDiagnosticCode : std::uint32_t {
  KernelCreateFailed = 1,
  RateAdapterInitFailed = 2,
  UnsupportedProcessingConfiguration = 3,
  ProcessFailed = 4,
  SuspiciousSilence = 5,
  PresetBankMismatch = 6,
  PresetProcessorApplyFailed = 7,
  StateDecodeFailed = 8,
  StateRestoreFailed = 9,
  EditorBundleIdentityMismatch = 10,
  EditorBridgeTimeout = 11,
  InstallArtifactStale = 12,
  InstallDuplicateScanCandidate = 13,
  InvalidConfiguration = 14,
  EngineUnavailable = 15,
  BuildDependencyMissing = 16,
  BuildArtifactMissing = 17,
  HostValidatorMissing = 18,
  RealtimeViolation = 19,
  NonfiniteAudio = 20,
  CallbackMissing = 21,
  EventRejected = 22,
  HostConnectionFailed = 23,
  Closed = 24,
  DiagnosticsOverflow = 25,
  Unknown = 26,
  BankMissing = 27,
  BankHashMismatch = 28,
};

enum class RuntimeDiagnosticSeverity : std::uint8_t { Info = 0, Warning = 1, Error = 2, Fatal = 3 };

enum class RuntimeDiagnosticPhase : std::uint8_t {
  Build = 0,
  Package = 1,
  Install = 2,
  Scan = 3,
  Load = 4,
  Configure = 5,
  Activate = 6,
  Process = 7,
  Preset = 8,
  State = 9,
  Editor = 10,
  Shutdown = 11,
};

// An empty list: version 1, sequences start at 1, every entry zero.
void resetRuntimeDiagnosticRing(tarnu_runtime_diagnostic_ring& ring);

// Appends one entry (null texts count as empty; each is cut to its field and zero-filled).
// Consumes a sequence number even when the list is full.
void appendRuntimeDiagnostic(tarnu_runtime_diagnostic_ring& ring, std::uint32_t code,
                             std::uint8_t severity, std::uint8_t phase, const char* message,
                             const char* detail);

// Length of a text field read up to its first zero byte, never past the array.
std::size_t boundedTextLength(const char* field, std::size_t capacity);

}  // namespace tarnu
