// Realtime diagnostic queue: enqueue on the audio thread, drain into the list off it.
#include "diagnostics/realtime_diagnostic_queue.h"

#include <charconv>
#include <cstring>

namespace tarnu {

// Carries diagnostics from the audio thread to the draining thread without locks. push() fills a
// slot and then publishes it by advancing the write index; the drain copies published slots into
// the list and then frees them by advancing the read index. Both indices run on without being
// reduced, and a slot is found by index % 32. A push into a full queue is counted instead of
// stored, and the drain turns that count into one overflow entry.
void RealtimeDiagnosticQueue::push(std::uint32_t code, std::uint8_t severity,
                                   std::uint8_t phase) noexcept {
  const std::uint32_t w = writeIndex.load(std::memory_order_relaxed);
  // Pairs with the release store in the drain, so a slot is not refilled before the drain has
  // finished copying it.
  const std::uint32_t r = readIndex.load(std::memory_order_acquire);
  // Unsigned subtraction stays right when the indices wrap: with w = 5 and r = 4294967294 the
  // difference is 7. The slot mapping survives the wrap too, because 32 divides 2^32.
  if (static_cast<std::uint32_t>(w - r) >= kSlots) {
    dropped.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  RealtimeDiagnostic& slot = slots[w % kSlots];
  slot.code = code;
  slot.severity = severity;
  slot.phase = phase;
  slot.reserved = 0;
  // The release store must follow the slot writes; a drain that sees the new index then also sees
  // the complete slot.
  writeIndex.store(w + 1, std::memory_order_release);
}

bool RealtimeDiagnosticQueue::hasPending() const noexcept {
  return writeIndex.load(std::memory_order_acquire) != readIndex.load(std::memory_order_acquire) ||
         dropped.load(std::memory_order_acquire) != 0;
}

namespace {

// Returns string literals, so the audio thread passes just a code and the text is chosen during
// the drain.
const char* audioCallbackMessage(std::uint32_t code) {
  switch (static_cast<RuntimeDiagnosticCode>(code)) {
    case RuntimeDiagnosticCode::ProcessFailed:
      return "audio process callback failed; output was cleared";
    case RuntimeDiagnosticCode::RateAdapterInitFailed:
      return "sample-rate adapter failed; output was cleared";
    default: return "runtime diagnostic observed on the audio callback";
  }
}

}  // namespace

void drainRealtimeDiagnostics(RealtimeDiagnosticQueue& queue, tarnu_runtime_diagnostic_ring& ring) {
  const std::uint32_t r = queue.readIndex.load(std::memory_order_relaxed);
  // Read once, so slots pushed during the loop wait for the next drain and the loop stays bounded.
  const std::uint32_t w = queue.writeIndex.load(std::memory_order_acquire);
  for (std::uint32_t k = r; k != w; ++k) {
    const RealtimeDiagnostic slot = queue.slots[k % RealtimeDiagnosticQueue::kSlots];
    appendRuntimeDiagnostic(ring, slot.code, slot.severity, slot.phase,
                            audioCallbackMessage(slot.code), "audio callback");
  }
  // Frees the drained slots together; until this store, the producer still counts them as
  // occupied.
  queue.readIndex.store(w, std::memory_order_release);

  // Reading and clearing in one atomic step keeps a refusal that arrives meanwhile for the next
  // drain.
  const std::uint32_t refused = queue.dropped.exchange(0, std::memory_order_acq_rel);
  if (refused == 0) return;
  // The text fits: 8 characters, up to 10 digits and 24 bytes of suffix make 42 of 64.
  char detail[64] = "dropped=";
  char* end = detail + std::strlen(detail);
  end = std::to_chars(end, detail + sizeof detail, refused).ptr;
  const char suffix[] = "; source=audio callback";
  // to_chars writes no terminator; sizeof suffix includes the closing zero. Three refusals give
  // "dropped=3; source=audio callback".
  std::memcpy(end, suffix, sizeof suffix);
  appendRuntimeDiagnostic(ring,
                          static_cast<std::uint32_t>(RuntimeDiagnosticCode::DiagnosticsOverflow),
                          static_cast<std::uint8_t>(RuntimeDiagnosticSeverity::Warning),
                          static_cast<std::uint8_t>(RuntimeDiagnosticPhase::Process),
                          "audio diagnostic queue overflowed", detail);
}

}  // namespace tarnu
