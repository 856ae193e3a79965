// CC activity recording and rate-limited draining.
#include "documents/cc_activity_feed.h"

#include <chrono>

#include "core/json_writer.h"

namespace tarnu {

namespace {
constexpr int64_t kReportIntervalMs = 33;

bool due(int64_t now, int64_t last) {
  // Unsigned difference: no overflow whatever clock values come in.
  return now >= last &&
         static_cast<uint64_t>(now) - static_cast<uint64_t>(last) >= kReportIntervalMs;
}
}  // namespace

CcActivityFeed::CcActivityFeed() {
  for (std::atomic<uint32_t>& slot : slots) slot.store(0, std::memory_order_relaxed);
}

int64_t CcActivityFeed::nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void CcActivityFeed::record(int32_t cc, int32_t channel, int32_t value) {
  if (cc < 0 || cc > 127) return;
  const uint32_t word = kFreshBit | ((static_cast<uint32_t>(channel) & 0xFFu) << 8) |
                        (static_cast<uint32_t>(value) & 0x7Fu);
  slots[cc].store(word, std::memory_order_relaxed);
  pending.store(true, std::memory_order_release);
}

uint32_t CcActivityFeed::drain(int64_t now, CcActivityRecord* out, uint32_t capacity) {
  if (out == nullptr || capacity == 0) return 0;
  uint32_t written = 0;
  bool stays = false;
  for (uint32_t cc = 0; cc < 128; ++cc) {
    if ((slots[cc].load(std::memory_order_relaxed) & kFreshBit) == 0) continue;
    if (written == capacity || !due(now, lastReportMs[cc])) {
      stays = true;
      continue;
    }
    const uint32_t taken = slots[cc].exchange(0, std::memory_order_acquire);
    if ((taken & kFreshBit) == 0) continue;
    out[written++] =
        CcActivityRecord{static_cast<uint8_t>(cc), static_cast<uint8_t>((taken >> 8) & 0xFFu),
                         static_cast<uint8_t>(taken & 0x7Fu)};
    lastReportMs[cc] = now;
  }
  pending.store(stays, std::memory_order_release);
  if (!stays) {
    for (const std::atomic<uint32_t>& slot : slots) {
      if (slot.load(std::memory_order_acquire) & kFreshBit) {
        pending.store(true, std::memory_order_release);
        break;
      }
    }
  }
  return written;
}

void writeMidiCcJson(std::string& text, const CcActivityRecord& record) {
  JsonWriter w(text);
  w.beginObject().key("type").string("tarnu.midiCc");
  w.key("cc").number(record.cc);
  w.key("channel").number(record.channel);
  w.key("value").number(record.value);
  w.endObject();
}

}  // namespace tarnu
