// The latest value per CC number, recorded on a real-time thread and drained at most once per 33 ms
// per number for the "tarnu.midiCc" activity report.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace tarnu {

struct CcActivityRecord {
  uint8_t cc;
  uint8_t channel;
  uint8_t value;
};

class CcActivityFeed {
 public:
  static constexpr uint32_t kFreshBit = 1u << 16;

  CcActivityFeed();

  // The monotonic clock in whole milliseconds.
  static int64_t nowMs();

  // Wait-free: one slot store and one flag store. CC numbers outside 0..127 are ignored.
  void record(int32_t cc, int32_t channel, int32_t value);

  // Writes up to `capacity` records of CC numbers not reported in the last 33 ms; returns their
  // number.
  uint32_t drain(int64_t now, CcActivityRecord* out, uint32_t capacity);

  // Each slot is 0 or the fresh bit, the channel in bits 8..15 and the value in bits 0..6.
  std::atomic<uint32_t> slots[128];
  std::atomic<bool> pending{false};
  int64_t lastReportMs[128] = {};
};

// Appends {"type":"tarnu.midiCc","cc":N,"channel":N,"value":N}.
void writeMidiCcJson(std::string& text, const CcActivityRecord& record);

}  // namespace tarnu
