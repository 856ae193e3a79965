// Transport facts: the change test, the raw record, the newest-only ring and the document.
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "diagnostics/transport_fact.h"
#include "diagnostics/transport_json.h"
#include "diagnostics/transport_ring.h"
#include "golden.h"

namespace tarnu {
namespace {

// The frame serves as a tag in these tests: it shows which pushed fact came out, or that an output
// was left untouched.
TransportFact factAt(std::uint64_t frame) {
  TransportFact f;
  f.atFrame = frame;
  return f;
}

std::string transportJson(const TransportFact& f) {
  std::string out;
  writeDiagnosticTransportJson(out, f);
  return out;
}

TEST(TransportRing, FreshRingDrainsNothing) {
  DiagnosticTransportRing ring;
  TransportFact out = factAt(77);
  // A failed drain returns false and does not write to its output, so the caller's 77 survives.
  EXPECT_FALSE(ring.drainLatest(out));
  EXPECT_EQ(out.atFrame, 77u);
}

TEST(TransportRing, DrainGivesTheNewestOnce) {
  DiagnosticTransportRing ring;
  ring.push(factAt(1));
  TransportFact out;
  ASSERT_TRUE(ring.drainLatest(out));
  EXPECT_EQ(out.atFrame, 1u);
  EXPECT_FALSE(ring.drainLatest(out));
  ring.push(factAt(2));
  ring.push(factAt(3));
  ASSERT_TRUE(ring.drainLatest(out));
  // One drain takes fact 3 and passes over fact 2. Both are consumed by it, so a further drain
  // would find nothing new.
  EXPECT_EQ(out.atFrame, 3u);
  EXPECT_EQ(ring.dropped.load(), 0u);  // skipped facts are not dropped ones
}

TEST(TransportRing, OverflowDropsTheOldest) {
  // Each pair is the number of facts pushed and the dropped count expected. The ring holds 32, so
  // 40 pushes lose 40 - 32 = 8. The oldest ones go and the newest survives, whereas
  // RealtimeDiagnosticQueue refuses the newest.
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {{32, 0}, {33, 1}, {40, 8}};
  for (const auto& c : cases) {
    DiagnosticTransportRing ring;
    for (std::uint32_t i = 1; i <= c.first; ++i) ring.push(factAt(i));
    EXPECT_EQ(ring.dropped.load(), c.second) << c.first;
    TransportFact out;
    ASSERT_TRUE(ring.drainLatest(out));
    EXPECT_EQ(out.atFrame, c.first);
    EXPECT_FALSE(ring.drainLatest(out));
  }
}

TEST(TransportRing, CountersWrap) {
  DiagnosticTransportRing ring;
  // Two pushes land before the 32-bit wrap and three after it, so the write index ends at 3. The
  // drain moves the read index up to the same value.
  ring.writeIndex.store(0xFFFFFFFEu);
  ring.readIndex.store(0xFFFFFFFEu);
  for (std::uint32_t i = 1; i <= 5; ++i) ring.push(factAt(i));
  TransportFact out;
  ASSERT_TRUE(ring.drainLatest(out));
  EXPECT_EQ(out.atFrame, 5u);
  EXPECT_EQ(ring.readIndex.load(), 3u);
}

TEST(TransportRing, ConsumerSeesCompleteFactsWhileProducing) {
  DiagnosticTransportRing ring;
  constexpr std::uint64_t kFacts = 100000;
  std::thread producer([&ring] {
    for (std::uint64_t i = 1; i <= kFacts; ++i) {
      TransportFact f = factAt(i);
      // Repeats the frame number in a second field, so a fact copied while only half written would
      // show two values that disagree.
      f.projectTimeSamples = static_cast<std::int64_t>(i);
      // Stay well inside the ring: the producer must never lap a slot the consumer is
      // copying, and without overflow only the consumer writes readIndex.
      while (ring.writeIndex.load() - ring.readIndex.load() >= 16) std::this_thread::yield();
      ring.push(f);
    }
  });
  std::uint64_t last = 0;
  bool consistent = true;
  // The loop is sure to end: nothing overwrites the last fact, so a drain returns it in the end
  // even if many earlier ones were skipped.
  while (last < kFacts) {
    TransportFact out;
    if (!ring.drainLatest(out)) continue;
    // Skipped facts are allowed, so the frame only has to rise. An equal or lower frame would mean
    // a fact was delivered twice or out of order.
    consistent = consistent && out.atFrame > last &&
                 out.projectTimeSamples == static_cast<std::int64_t>(out.atFrame);
    last = out.atFrame;
  }
  producer.join();
  EXPECT_TRUE(consistent);
}

TEST(TransportFact, DiffersOnlyOutsideThePlayhead) {
  const TransportFact base;
  TransportFact moved = base;
  moved.atFrame = 4096;
  moved.ppqPosition = 3.5;
  moved.barPositionPpq = 2;
  moved.projectTimeSamples = 4096;
  // Frame, musical position, bar position and project time change as playback moves on, so they
  // are left out of the comparison. Including any of them would make ordinary playback look like a
  // change.
  EXPECT_FALSE(base.differsFrom(moved));

  // Each edit touches one field and must set it to something other than the default, or the case
  // would compare two equal facts. A new row has to follow the same rule.
  struct Case {
    const char* name;
    void (*edit)(TransportFact&);
  } cases[] = {
      {"hasLoop", [](TransportFact& f) { f.hasLoop = 1; }},
      {"source", [](TransportFact& f) { f.source = 1; }},
      {"canSetTempo", [](TransportFact& f) { f.canSetTempo = 1; }},
      {"tempo", [](TransportFact& f) { f.tempo = 121; }},
      {"denominator", [](TransportFact& f) { f.denominator = 8; }},
      {"loopEndPpq", [](TransportFact& f) { f.loopEndPpq = 16; }},
      {"sampleRate", [](TransportFact& f) { f.sampleRate = 44100; }},
  };
  for (const Case& c : cases) {
    TransportFact changed = base;
    c.edit(changed);
    EXPECT_TRUE(base.differsFrom(changed)) << c.name;
  }
  TransportFact nan = base;
  nan.tempo = NAN;
  EXPECT_TRUE(nan.differsFrom(nan));  // a NaN always differs, even from itself
}

TEST(TransportFact, RawRoundTripAndLayout) {
  TransportFact f;
  f.atFrame = 0x0102030405060708ull;
  f.source = 1;
  f.playing = 1;
  f.hasLoop = 1;
  f.canSetTempo = 1;
  f.tempo = 98.5;
  f.numerator = 7;
  f.denominator = 8;
  f.loopStartPpq = 4;
  f.loopEndPpq = 12;
  f.sampleRate = 44100;
  f.projectTimeSamples = -5;
  std::uint8_t raw[kTransportFactRecordBytes];
  // Fills the record with a non-zero pattern first, so a byte the encoder fails to write keeps
  // 0x5A and is caught by the check of bytes 17 to 23.
  std::memset(raw, 0x5A, sizeof raw);
  encodeTransportFact(f, raw);
  for (std::size_t i = 17; i < 24; ++i) EXPECT_EQ(raw[i], 0) << i;
  EXPECT_EQ(raw[8], 1);
  EXPECT_EQ(raw[15], 1);
  double tempo;
  // Copied out with memcpy because a byte array has no promised alignment for a double. The fixed
  // offsets are the point here: tempo starts at byte 24, and project time takes the last eight
  // bytes, 80 to 87.
  std::memcpy(&tempo, raw + 24, sizeof tempo);
  EXPECT_EQ(tempo, 98.5);
  std::int64_t project;
  std::memcpy(&project, raw + 80, sizeof project);
  EXPECT_EQ(project, -5);

  TransportFact back;
  ASSERT_TRUE(decodeTransportFact(raw, sizeof raw, back));
  std::uint8_t again[kTransportFactRecordBytes];
  encodeTransportFact(back, again);
  // The second buffer starts uninitialised, so a match over the full length needs the encoder to
  // write each byte, padding included.
  EXPECT_EQ(std::memcmp(raw, again, sizeof raw), 0);
  // A field missed by both encoder and decoder would still pass the byte comparison. Comparing the
  // documents against the original fact catches that for the fields the document writes.
  EXPECT_EQ(transportJson(back), transportJson(f));

  TransportFact kept = factAt(9);
  // The length has to match exactly: one byte short, one byte over and a null pointer are all
  // refused, and the output keeps its frame of 9.
  EXPECT_FALSE(decodeTransportFact(raw, 87, kept));
  EXPECT_FALSE(decodeTransportFact(raw, 89, kept));
  EXPECT_FALSE(decodeTransportFact(nullptr, 88, kept));
  EXPECT_EQ(kept.atFrame, 9u);
}

TEST(TransportDocument, DefaultFactGolden) {
  test::expectGolden("transport_default.json", transportJson(TransportFact{}));
}

TEST(TransportDocument, NullWhereAValueMeansNothing) {
  struct Case {
    const char* name;
    void (*edit)(TransportFact&);
    const char* expected;
  } cases[] = {
      {"loop points ignored without loop",
       [](TransportFact& f) {
         // hasLoop stays at its default here, so both points are written as null although they
         // hold usable numbers.
         f.loopStartPpq = 4;
         f.loopEndPpq = 8;
       },
       "\"loopStartPpq\":null,\"loopEndPpq\":null,"},
      {"NaN loop start",
       [](TransportFact& f) {
         // With a loop present each point is judged by itself: the NaN start becomes null while
         // the end is still written as 8.
         f.hasLoop = 1;
         f.loopStartPpq = NAN;
         f.loopEndPpq = 8;
       },
       "\"loopStartPpq\":null,\"loopEndPpq\":8,"},
      {"negative rate", [](TransportFact& f) { f.sampleRate = -1; }, "\"sampleRate\":null,"},
      {"infinite rate", [](TransportFact& f) { f.sampleRate = INFINITY; }, "\"sampleRate\":null,"},
      {"rate", [](TransportFact& f) { f.sampleRate = 96000; }, "\"sampleRate\":96000,"},
      {"infinite tempo", [](TransportFact& f) { f.tempo = -INFINITY; }, "\"tempo\":null,"},
      {"source 3", [](TransportFact& f) { f.source = 3; }, "\"source\":\"none\","},
      {"internal", [](TransportFact& f) { f.source = 2; }, "\"source\":\"internal\","},
      {"large frame", [](TransportFact& f) { f.atFrame = 100000; }, "{\"atFrame\":1e+05,"},
  };
  // The expected texts end in a comma so that a longer number cannot match by its first digits.
  // The last row shows that 100000 is written as 1e+05, so a reader of the document has to accept
  // exponents even for frame numbers. An unknown source such as 3 reads as "none".
  for (const Case& c : cases) {
    // Each case edits a fresh default fact, so no change carries over into the next row.
    TransportFact f;
    c.edit(f);
    EXPECT_NE(transportJson(f).find(c.expected), std::string::npos)
        << c.name << ": " << transportJson(f);
  }
}

}  // namespace
}  // namespace tarnu
