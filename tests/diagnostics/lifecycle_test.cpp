// The lifecycle log's ring, fields and clock, and its "tarnu.lifecycle" messages.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/lifecycle_json.h"
#include "diagnostics/lifecycle_log.h"
#include "golden.h"

namespace tarnu {
namespace {

// A clock the test moves by hand.
struct ManualClock {
  // Counted in nanoseconds, while the log reports milliseconds: a step of 3'000'000 here reads as
  // 3.0 from nowMs().
  std::int64_t ns = 0;
  static std::int64_t read(void* self) { return static_cast<ManualClock*>(self)->ns; }
  // The returned clock carries a pointer to this object, so the ManualClock has to outlive the log
  // built on it and stay at the same address.
  MonotonicClock clock() { return MonotonicClock{&ManualClock::read, this}; }
};

// Expects the writer to succeed, so it suits only logs that hold at least one event. An empty log
// makes the writer return false, which fails the calling test.
std::string replay(const DiagnosticLifecycleLog& log) {
  std::string out;
  EXPECT_TRUE(writeDiagnosticLifecycleReplayJson(out, log));
  return out;
}

// A refused write returns false and leaves the output string as it was; the "x" would show an
// append or a clear. An empty log, a null event pointer and a count of zero are each refused this
// way. at(0) on an empty log still gives a readable event, with seq 0 and frame -1.
TEST(LifecycleLog, EmptyLogReplaysNothing) {
  DiagnosticLifecycleLog log;
  std::string out = "x";
  EXPECT_FALSE(writeDiagnosticLifecycleReplayJson(out, log));
  EXPECT_EQ(out, "x");
  EXPECT_EQ(log.at(0).seq, 0u);
  EXPECT_EQ(log.at(0).atFrame, -1);
  EXPECT_FALSE(writeDiagnosticLifecycleJson(out, nullptr, 1, 0));
  EXPECT_FALSE(writeDiagnosticLifecycleJson(out, &log.at(0), 0, 0));
  EXPECT_EQ(out, "x");
}

TEST(LifecycleLog, ReplayGolden) {
  ManualClock clock;
  clock.ns = 5'000'000'000;
  DiagnosticLifecycleLog log(clock.clock());
  clock.ns += 1'250'000;  // 1.25 ms between construction and initialisation
  log.record(DiagnosticLifecycleKind::Created, -1);
  clock.ns += 500'000'000;
  // Details are added through the reference that record() hands back, before the next record()
  // call.
  DiagnosticLifecycleEvent& restored = log.record(DiagnosticLifecycleKind::StateRestored, 0);
  restored.addNumber("stateBytes", 100000);
  restored.addString("source", "component");
  // A single nanosecond tests the precision of the written time: 1.25 ms + 500 ms + 1 ns is
  // 501.250001 ms after construction.
  clock.ns += 1;
  DiagnosticLifecycleEvent& preset = log.record(DiagnosticLifecycleKind::PresetLoaded, 96000);
  preset.addString("id", "factory.vocal-bounce");
  // The quotes inside the name have to be escaped, or the document would stop being valid JSON.
  preset.addString("name", "Vocal \"Bounce\"");
  preset.addNumber("index", 0);
  preset.addString("origin", "program-change");
  // The clock has not moved since the preset event, so both carry the same time and only seq tells
  // their order.
  DiagnosticLifecycleEvent& error = log.record(DiagnosticLifecycleKind::EditorError, -1);
  error.addNull("reason");
  error.addBool("recovered", false);
  // JSON has no literal for infinity, so the golden document also fixes how a non-finite detail
  // number is written.
  error.addNumber("ratio", INFINITY);
  test::expectGolden("lifecycle_replay.json", replay(log));
}

TEST(LifecycleLog, RingKeepsTheNewest256) {
  DiagnosticLifecycleLog log;
  // One more than the ring holds: seq 1 is overwritten, which leaves 2 to 257 and a dropped count
  // of 1.
  for (int i = 0; i < 257; ++i) log.record(DiagnosticLifecycleKind::Configured, -1);
  EXPECT_EQ(log.count(), 256u);
  EXPECT_EQ(log.dropped(), 1u);
  std::string text = replay(log);
  // rfind with position 0 can match only at the start, so this checks the prefix of the text. The
  // first event written is the oldest one held.
  EXPECT_EQ(text.rfind("{\"type\":\"tarnu.lifecycle\",\"events\":[{\"seq\":2,", 0), 0u);
  EXPECT_NE(text.find("{\"seq\":257,"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 14), "],\"dropped\":1}");

  // 43 more events bring the total to 300, so 300 - 256 = 44 are gone and the oldest one left is
  // seq 45.
  for (int i = 257; i < 300; ++i) log.record(DiagnosticLifecycleKind::Configured, -1);
  EXPECT_EQ(log.at(0).seq, 45u);
  EXPECT_EQ(log.at(255).seq, 300u);
  EXPECT_EQ(log.at(256).seq, 45u);  // beyond the held events: the oldest
  text = replay(log);
  EXPECT_EQ(text.rfind("{\"type\":\"tarnu.lifecycle\",\"events\":[{\"seq\":45,", 0), 0u);
  EXPECT_EQ(text.substr(text.size() - 15), "],\"dropped\":44}");
}

TEST(LifecycleLog, EventMessageOmitsDroppedAndCapsAt256) {
  DiagnosticLifecycleLog log;
  DiagnosticLifecycleEvent& event = log.record(DiagnosticLifecycleKind::CcMapChanged, -1);
  // The log runs on its default clock here, so the time is overwritten with a fixed value to make
  // the exact text comparison possible.
  event.timeMs = 2.5;
  event.addNumber("bindings", 3);
  std::string one;
  // A dropped count of 0 leaves the "dropped" key out altogether, and the frame of -1 likewise
  // leaves no frame key in the event.
  ASSERT_TRUE(writeDiagnosticLifecycleJson(one, &event, 1, 0));
  EXPECT_EQ(one,
            "{\"type\":\"tarnu.lifecycle\",\"events\":[{\"seq\":1,\"timeMs\":2.5,"
            "\"kind\":\"ccMapChanged\",\"detail\":{\"bindings\":3}}]}");

  // The cap belongs to the writer and not just to the ring: an array of 300 events is written as
  // 256. The dropped count is passed through as given, so it stays 7 and does not grow by the 44
  // events left out.
  std::vector<DiagnosticLifecycleEvent> run(300);
  std::string many;
  ASSERT_TRUE(writeDiagnosticLifecycleJson(many, run.data(), 300, 7));
  std::size_t events = 0;
  for (std::size_t at = many.find("{\"seq\""); at != std::string::npos;
       at = many.find("{\"seq\"", at + 1))
    ++events;
  EXPECT_EQ(events, 256u);
  EXPECT_EQ(many.substr(many.size() - 14), "],\"dropped\":7}");
}

TEST(LifecycleEvent, FieldsAreCappedAndCut) {
  DiagnosticLifecycleEvent event;
  // The seventh field is ignored and the first six stay, so the last slot holds the value 5.
  for (int i = 0; i < 7; ++i) event.addNumber("n", i);
  EXPECT_EQ(event.fieldCount, 6u);
  EXPECT_EQ(event.fields[5].number, 5);

  DiagnosticLifecycleEvent texts;
  const std::string hundred(100, 'a');
  // The 40-character name is cut to 23 and the 100-character text to 63. Both stay terminated,
  // which the std::string comparisons below rely on.
  texts.addString(std::string(40, 'k').c_str(), hundred.c_str());
  // Null arguments still take up a field: it becomes a String with an empty name and empty text.
  texts.addString(nullptr, nullptr);
  EXPECT_EQ(std::string(texts.fields[0].name), std::string(23, 'k'));
  EXPECT_EQ(std::string(texts.fields[0].text), hundred.substr(0, 63));
  EXPECT_STREQ(texts.fields[1].name, "");
  EXPECT_STREQ(texts.fields[1].text, "");
  EXPECT_EQ(texts.fields[1].type, DiagnosticFieldType::String);
}

TEST(LifecycleEvent, UnnamedKindIsWrittenAsRuntimeDiagnostic) {
  DiagnosticLifecycleEvent event;
  event.seq = 4;
  event.timeMs = NAN;
  // The event writer replaces a kind without a name by "runtimeDiagnostic", whereas
  // diagnosticLifecycleKindName returns null for an unknown value, so its direct callers have to
  // check for that.
  event.kind = static_cast<DiagnosticLifecycleKind>(23);
  std::string out;
  writeDiagnosticLifecycleEventJson(out, event);
  EXPECT_EQ(out, "{\"seq\":4,\"timeMs\":null,\"kind\":\"runtimeDiagnostic\"}");
  EXPECT_EQ(diagnosticLifecycleKindName(static_cast<DiagnosticLifecycleKind>(200)), nullptr);
}

TEST(LifecycleKind, NamesMatchExactly) {
  // Starts at a known value so that a failed lookup that wrote to its output would be noticed.
  DiagnosticLifecycleKind kind = DiagnosticLifecycleKind::Reset;
  EXPECT_FALSE(diagnosticLifecycleKindFromName("Created", kind));
  EXPECT_FALSE(diagnosticLifecycleKindFromName(nullptr, kind));
  EXPECT_FALSE(diagnosticLifecycleKindFromName("", kind));
  EXPECT_EQ(kind, DiagnosticLifecycleKind::Reset);
  ASSERT_TRUE(diagnosticLifecycleKindFromName("ccMapChanged", kind));
  EXPECT_EQ(static_cast<int>(kind), 22);
  // Every name reads back as its own value.
  for (std::uint32_t v = 0; v < 26; ++v) {
    const char* name = diagnosticLifecycleKindName(static_cast<DiagnosticLifecycleKind>(v));
    // A value in the range may have no name; there is nothing to read back for it.
    if (name == nullptr) continue;
    ASSERT_TRUE(diagnosticLifecycleKindFromName(name, kind)) << name;
    EXPECT_EQ(static_cast<std::uint32_t>(kind), v) << name;
  }
}

TEST(LifecycleLog, ClockNeverRunsBackwards) {
  ManualClock clock;
  clock.ns = 1000;
  DiagnosticLifecycleLog log(clock.clock());
  // Elapsed time is the reading minus the reading at construction, here 500 - 1000, and a negative
  // result is given as 0.
  clock.ns = 500;  // reading before the start
  EXPECT_EQ(log.nowMs(), 0.0);
  clock.ns = 0;  // clock failure
  EXPECT_EQ(log.nowMs(), 0.0);
  clock.ns = 1000 + 3'000'000;
  EXPECT_EQ(log.nowMs(), 3.0);

  DiagnosticLifecycleLog steady;  // the real clock
  // Copies, not references, so the second record() cannot affect the first event before they are
  // compared.
  const DiagnosticLifecycleEvent a = steady.record(DiagnosticLifecycleKind::Created, -1);
  const DiagnosticLifecycleEvent b = steady.record(DiagnosticLifecycleKind::Destroyed, -1);
  EXPECT_EQ(b.seq, a.seq + 1);
  // Two records can fall on the same clock reading, so equal times are allowed; seq is what sets
  // them apart.
  EXPECT_GE(b.timeMs, a.timeMs);
}

}  // namespace
}  // namespace tarnu
