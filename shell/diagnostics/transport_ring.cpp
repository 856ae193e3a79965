// Transport ring: push drops the oldest pending fact on overflow, drain takes the newest.
#include "diagnostics/transport_ring.h"

namespace tarnu {

void DiagnosticTransportRing::push(const TransportFact& fact) noexcept {
  const std::uint32_t w = writeIndex.load(std::memory_order_relaxed);
  const std::uint32_t r = readIndex.load(std::memory_order_acquire);
  if (static_cast<std::uint32_t>(w - r) >= kSlots) {
    readIndex.store(r + 1, std::memory_order_release);
    dropped.fetch_add(1, std::memory_order_relaxed);
  }
  slots[w % kSlots] = fact;
  writeIndex.store(w + 1, std::memory_order_release);
}

bool DiagnosticTransportRing::drainLatest(TransportFact& out) noexcept {
  const std::uint32_t w = writeIndex.load(std::memory_order_acquire);
  const std::uint32_t r = readIndex.load(std::memory_order_relaxed);
  if (w == r) return false;
  out = slots[(w - 1) % kSlots];
  readIndex.store(w, std::memory_order_release);
  return true;
}

}  // namespace tarnu
