// The runtime diagnostic list fills once, and the realtime queue carries audio-thread records
// into it through the drain.
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "diagnostics/realtime_diagnostic_queue.h"
#include "diagnostics/runtime_diagnostic.h"

namespace tarnu {
namespace {

tarnu_runtime_diagnostic_ring emptyRing() {
  tarnu_runtime_diagnostic_ring ring;
  std::memset(&ring, 0xA5, sizeof ring);  // stale bytes must not survive the reset
  resetRuntimeDiagnosticRing(ring);
  return ring;
}

TEST(RuntimeDiagnosticList, KeepsTheFirst32AndCountsTheRest) {
  tarnu_runtime_diagnostic_ring ring = emptyRing();
  EXPECT_EQ(ring.version, 1u);
  // The arguments after the list are code, severity and phase. The 33rd append is refused and the
  // first 32 entries stay, the opposite of the lifecycle ring, which overwrites its oldest.
  for (int i = 0; i < 33; ++i) appendRuntimeDiagnostic(ring, 14, 0, 5, "m", nullptr);
  EXPECT_EQ(ring.count, 32u);
  EXPECT_EQ(ring.dropped, 1u);
  EXPECT_EQ(ring.nextSequence, 34u);  // the dropped record still took sequence 33
  EXPECT_EQ(ring.entries[0].sequence, 1u);
  EXPECT_EQ(ring.entries[31].sequence, 32u);
}

TEST(RuntimeDiagnosticList, FirstErrorIsTheFirstStoredErrorOnly) {
  tarnu_runtime_diagnostic_ring ring = emptyRing();
  appendRuntimeDiagnostic(ring, 25, 1, 7, "warning", nullptr);
  // Sequences start at 1, so 0 can stand for no error yet. A warning, severity 1, does not set it.
  EXPECT_EQ(ring.firstErrorSequence, 0u);
  appendRuntimeDiagnostic(ring, 1, 3, 5, "fatal", nullptr);
  // Severities 2 and 3 both count as errors, but the fatal entry with sequence 2 came first, so
  // this one, sequence 3, does not replace it.
  appendRuntimeDiagnostic(ring, 14, 2, 5, "error", nullptr);
  EXPECT_EQ(ring.firstErrorSequence, 2u);

  // An error that finds the list full is not stored, so it cannot be the first error.
  tarnu_runtime_diagnostic_ring full = emptyRing();
  // Warnings fill the list without setting firstErrorSequence, so only the refused append below
  // could change it.
  for (int i = 0; i < 32; ++i) appendRuntimeDiagnostic(full, 25, 1, 7, "w", nullptr);
  appendRuntimeDiagnostic(full, 14, 2, 5, "late error", nullptr);
  EXPECT_EQ(full.firstErrorSequence, 0u);
}

TEST(RuntimeDiagnosticList, TextsAreCutTerminatedAndZeroFilled) {
  tarnu_runtime_diagnostic_ring ring = emptyRing();
  const std::string longMessage(300, 'm');
  const std::string longDetail(200, 'd');
  // The arrays hold 192 and 128 bytes. One byte of each is kept for the terminator, which leaves
  // 191 and 127 characters.
  appendRuntimeDiagnostic(ring, 4, 2, 7, longMessage.c_str(), longDetail.c_str());
  appendRuntimeDiagnostic(ring, 4, 2, 7, "short", nullptr);
  const tarnu_runtime_diagnostic& cut = ring.entries[0];
  EXPECT_EQ(std::string(cut.message), std::string(191, 'm'));
  EXPECT_EQ(std::string(cut.detail), std::string(127, 'd'));
  const tarnu_runtime_diagnostic& small = ring.entries[1];
  EXPECT_STREQ(small.message, "short");
  EXPECT_STREQ(small.detail, "");
  EXPECT_EQ(small.reserved, 0);
  // "short" takes up indexes 0 to 4, so from 5 on the array has to be zero to its end, not merely
  // terminated. ASSERT stops at the first bad byte instead of reporting each one.
  for (std::size_t i = 5; i < sizeof small.message; ++i) ASSERT_EQ(small.message[i], 0) << i;
  for (char c : small.detail) ASSERT_EQ(c, 0);
}

TEST(RealtimeDiagnosticQueue, FortyRecordsStore32AndReportTheOverflow) {
  RealtimeDiagnosticQueue queue;
  tarnu_runtime_diagnostic_ring ring = emptyRing();
  // The queue has 32 slots and refuses new records when it is full, so the last 8 of the 40 are
  // counted as dropped. Even pushes carry code 4 and odd ones code 2, which lets the entries below
  // show that order survives.
  for (std::uint32_t i = 0; i < 40; ++i) queue.push(i % 2 == 0 ? 4 : 2, 2, 7);
  EXPECT_EQ(queue.dropped.load(), 8u);
  EXPECT_TRUE(queue.hasPending());

  drainRealtimeDiagnostics(queue, ring);
  ASSERT_EQ(ring.count, 32u);  // 32 slots fill the list; the overflow entry finds it full
  // This 1 is the overflow entry itself, refused by the full list after taking sequence 33. The 8
  // records lost in the queue are not added here, and the queue's own counter is back at 0 after
  // the drain.
  EXPECT_EQ(ring.dropped, 1u);
  EXPECT_EQ(ring.nextSequence, 34u);
  EXPECT_STREQ(ring.entries[0].message, "audio process callback failed; output was cleared");
  EXPECT_STREQ(ring.entries[1].message, "sample-rate adapter failed; output was cleared");
  EXPECT_STREQ(ring.entries[1].detail, "audio callback");
  EXPECT_EQ(ring.firstErrorSequence, 1u);
  EXPECT_EQ(queue.dropped.load(), 0u);
  EXPECT_FALSE(queue.hasPending());
}

TEST(RealtimeDiagnosticQueue, OverflowEntryNamesTheDroppedCount) {
  RealtimeDiagnosticQueue queue;
  tarnu_runtime_diagnostic_ring ring = emptyRing();
  // Code 22 gets the general callback message, unlike codes 4 and 2, which have texts of their
  // own.
  for (int i = 0; i < 3; ++i) queue.push(22, 2, 7);
  // Sets the counter directly, so the overflow report can be checked while the list still has room
  // for it.
  queue.dropped.store(8);
  drainRealtimeDiagnostics(queue, ring);
  ASSERT_EQ(ring.count, 4u);
  EXPECT_STREQ(ring.entries[0].message, "runtime diagnostic observed on the audio callback");
  const tarnu_runtime_diagnostic& overflow = ring.entries[3];
  // The overflow entry is appended after the drained records, so three records put it at sequence
  // 4. It is a warning and leaves firstErrorSequence alone.
  EXPECT_EQ(overflow.sequence, 4u);
  EXPECT_EQ(overflow.code, 25u);
  EXPECT_EQ(overflow.severity, 1);
  EXPECT_EQ(overflow.phase, 7);
  EXPECT_STREQ(overflow.message, "audio diagnostic queue overflowed");
  EXPECT_STREQ(overflow.detail, "dropped=8; source=audio callback");
  EXPECT_EQ(queue.dropped.load(), 0u);
}

TEST(RealtimeDiagnosticQueue, DrainWithNothingPendingChangesNothing) {
  RealtimeDiagnosticQueue queue;
  tarnu_runtime_diagnostic_ring ring = emptyRing();
  EXPECT_FALSE(queue.hasPending());
  drainRealtimeDiagnostics(queue, ring);
  EXPECT_EQ(ring.count, 0u);
  // With no records and a dropped count of 0, the drain adds no overflow entry and uses up no
  // sequence number.
  EXPECT_EQ(ring.nextSequence, 1u);
}

TEST(RealtimeDiagnosticQueue, CountersWrapPast32Bits) {
  RealtimeDiagnosticQueue queue;
  // The indexes run freely through 32 bits and are reduced to a slot only on access. Starting 16
  // below the wrap, the 32 accepted pushes cross it: 0xFFFFFFF0 + 32 is 0x10. Fullness therefore
  // has to come from the unsigned difference of the indexes, not from comparing their sizes.
  queue.writeIndex.store(0xFFFFFFF0u);
  queue.readIndex.store(0xFFFFFFF0u);
  tarnu_runtime_diagnostic_ring ring = emptyRing();
  for (std::uint32_t i = 0; i < 34; ++i) queue.push(100 + i, 1, 7);
  EXPECT_EQ(queue.dropped.load(), 2u);
  EXPECT_EQ(queue.writeIndex.load(), 0x10u);
  drainRealtimeDiagnostics(queue, ring);
  ASSERT_EQ(ring.count, 32u);
  for (std::uint32_t i = 0; i < 32; ++i) ASSERT_EQ(ring.entries[i].code, 100 + i) << i;
  EXPECT_EQ(queue.readIndex.load(), 0x10u);
}

// One producer and one consumer running at once: every record arrives once, in order, or is
// counted as dropped.
TEST(RealtimeDiagnosticQueue, ProducerAndConsumerConcurrently) {
  RealtimeDiagnosticQueue queue;
  constexpr std::uint32_t kRecords = 200000;
  std::thread producer([&queue] {
    // Codes rise from 1, so a repeated or reordered record shows up as a code that is not above
    // the last one. Gaps are allowed, because a full queue drops records.
    for (std::uint32_t i = 1; i <= kRecords; ++i) queue.push(i, 0, 7);
  });
  std::uint32_t received = 0;
  std::uint32_t last = 0;
  bool ordered = true;
  auto consume = [&] {
    // Relaxed is enough for readIndex, since only this thread stores it while the test runs. The
    // acquire load of writeIndex keeps the slot reads below from moving ahead of it.
    const std::uint32_t r = queue.readIndex.load(std::memory_order_relaxed);
    const std::uint32_t w = queue.writeIndex.load(std::memory_order_acquire);
    // Compares with != rather than <, so the walk also works when the write index has wrapped
    // below the read index.
    for (std::uint32_t k = r; k != w; ++k) {
      const std::uint32_t code = queue.slots[k % RealtimeDiagnosticQueue::kSlots].code;
      ordered = ordered && code > last;
      last = code;
      ++received;
    }
    // Stored only after the slots have been read; release order keeps those reads before it. From
    // then on the producer may reuse the slots.
    queue.readIndex.store(w, std::memory_order_release);
  };
  while (last < kRecords && received + queue.dropped.load() < kRecords) consume();
  producer.join();
  // No more pushes can come after the join, so this last pass collects what was still queued
  // before the totals are compared.
  consume();
  EXPECT_TRUE(ordered);
  EXPECT_EQ(received + queue.dropped.load(), kRecords);
}

}  // namespace
}  // namespace tarnu
