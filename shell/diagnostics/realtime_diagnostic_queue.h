// The audio thread's lock-free single-producer, single-consumer queue of diagnostic slots,
// drained on the main thread into the runtime diagnostic list.
#pragma once

#include <atomic>
#include <cstdint>

#include "diagnostics/runtime_diagnostic.h"

namespace tarnu {

// One slot: no texts, the drain chooses them from the code.
struct RealtimeDiagnostic {
  std::uint32_t code;
  std::uint8_t severity;
  std::uint8_t phase;
  std::uint16_t reserved;
};

struct RealtimeDiagnosticQueue {
  static constexpr std::uint32_t kSlots = 32;

  RealtimeDiagnostic slots[kSlots] = {};
  std::atomic<std::uint32_t> writeIndex{0};  // written only by the audio thread
  std::atomic<std::uint32_t> readIndex{0};   // written only by the draining thread
  std::atomic<std::uint32_t> dropped{0};

  // Audio thread only: never blocks, never allocates; a full queue costs one atomic add.
  void push(std::uint32_t code, std::uint8_t severity, std::uint8_t phase) noexcept;

  // Whether a drain would change anything (slots pending or slots refused).
  bool hasPending() const noexcept;
};

// Moves every pending slot into the list with the audio-callback texts, then accounts for
// refused slots with one overflow entry. Off the audio thread only.
void drainRealtimeDiagnostics(RealtimeDiagnosticQueue& queue, tarnu_runtime_diagnostic_ring& ring);

}  // namespace tarnu
