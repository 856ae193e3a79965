// Lock-free single-producer, single-consumer ring of transport facts; the consumer takes only
// the newest pending fact.
#pragma once

#include <atomic>
#include <cstdint>

#include "diagnostics/transport_fact.h"

namespace tarnu {

class DiagnosticTransportRing {
 public:
  static constexpr std::uint32_t kSlots = 32;

  DiagnosticTransportRing() = default;

  // Producer side only; may run on the audio thread (no lock, no allocation). When 32 facts
  // are pending the oldest is dropped and counted.
  void push(const TransportFact& fact) noexcept;

  // Consumer side only: the newest pending fact, after which every pending fact counts as
  // read; false when nothing is pending.
  bool drainLatest(TransportFact& out) noexcept;

  TransportFact slots[kSlots] = {};
  std::atomic<std::uint32_t> writeIndex{0};
  std::atomic<std::uint32_t> readIndex{0};
  std::atomic<std::uint32_t> dropped{0};
};

}  // namespace tarnu
