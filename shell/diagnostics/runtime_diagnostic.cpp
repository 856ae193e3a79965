// Appending to the runtime diagnostic list.
#include "diagnostics/runtime_diagnostic.h"
#include "core/text_field.h"

#include <cstring>

namespace tarnu {

// Maintains a list that fills once and then counts what it refuses. Reset has to come before the
// first append, because sequences start at 1 and a firstErrorSequence of 0 stands for no error.
void resetRuntimeDiagnosticRing(tarnu_runtime_diagnostic_ring& ring) {
  std::memset(&ring, 0, sizeof ring);
  ring.version = 1;
  ring.nextSequence = 1;
}

void appendRuntimeDiagnostic(tarnu_runtime_diagnostic_ring& ring, std::uint32_t code,
                             std::uint8_t severity, std::uint8_t phase, const char* message,
                             const char* detail) {
  // The number is taken before the capacity test, so the 33rd record uses up 33 although it is not
  // stored.
  const std::uint32_t sequence = ring.nextSequence;
  ring.nextSequence = sequence + 1;
  if (ring.count >= kTarnuRuntimeDiagnosticCapacity) {
    ring.dropped += 1;
    return;
  }
  tarnu_runtime_diagnostic& entry = ring.entries[ring.count];
  entry.sequence = sequence;
  entry.code = code;
  entry.severity = severity;
  entry.phase = phase;
  entry.reserved = 0;
  copyFieldText(entry.message, message);
  copyFieldText(entry.detail, detail);
  ring.count += 1;
  const bool error =
      static_cast<RuntimeDiagnosticSeverity>(severity) >= RuntimeDiagnosticSeverity::Error;
  // Set once, and reached after the entry is stored, so an error refused by a full list is not
  // recorded here.
  if (error && ring.firstErrorSequence == 0) ring.firstErrorSequence = sequence;
}

std::size_t boundedTextLength(const char* field, std::size_t capacity) {
  std::size_t n = 0;
  while (n < capacity && field[n] != '\0') ++n;
  return n;
}

}  // namespace tarnu
