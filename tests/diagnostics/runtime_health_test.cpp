// The runtime health report: golden documents, the status rule and the name tables.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/runtime_diagnostic_names.h"
#include "diagnostics/runtime_health.h"
#include "golden.h"

namespace tarnu {
namespace {

// Both strings are passed into the golden documents, so changing either means updating those files
// too.
const char* const kModule = "audio.tarnu.brisquelle";
const char* const kVersion = "0.0.0";

tarnu_runtime_diagnostic_ring emptyRing() {
  tarnu_runtime_diagnostic_ring ring;
  resetRuntimeDiagnosticRing(ring);
  return ring;
}

TEST(RuntimeHealth, EmptyReportIsHealthy) {
  const tarnu_runtime_diagnostic_ring ring = emptyRing();
  test::expectGolden("health_empty.json",
                     writeRuntimeHealthJson(ring, kModule, kVersion, 48000, 512, false));
}

TEST(RuntimeHealth, ReportAfterRefusedSetup) {
  tarnu_runtime_diagnostic_ring ring = emptyRing();
  // This call stores an error entry and the report call below also sets the failed flag, so the
  // document covers both at once.
  appendRuntimeDiagnostic(ring, 14, 2, 5, "host processing configuration is invalid", nullptr);
  test::expectGolden("health_refused_setup.json",
                     writeRuntimeHealthJson(ring, kModule, kVersion, 5000000, 100000, true));
}

TEST(RuntimeHealth, ReportWithAudioCallbackEntries) {
  tarnu_runtime_diagnostic_ring ring = emptyRing();
  appendRuntimeDiagnostic(ring, 25, 1, 7, "audio diagnostic queue overflowed",
                          "dropped=3; source=audio callback");
  appendRuntimeDiagnostic(ring, 4, 3, 7, "audio process callback failed; output was cleared",
                          "audio callback");
  // Null module and version, a NaN and a negative size go in together. JSON cannot express NaN, so
  // the golden document fixes what is written in place of unusable values.
  test::expectGolden("health_audio_callback.json",
                     writeRuntimeHealthJson(ring, nullptr, nullptr, NAN, -1, false));
}

// One row of the status table: severities gives one appended entry per element, dropped is stored
// straight into the list, and status is the text the report has to contain.
struct StatusCase {
  const char* name;
  std::uint32_t dropped;
  std::vector<std::uint8_t> severities;
  bool failed;
  const char* status;
};

TEST(RuntimeHealth, StatusRule) {
  // The failed flag or an entry of severity 3 or above gives failed, even next to a warning.
  // Otherwise a warning or a dropped count gives degraded, and info entries alone stay healthy. A
  // dropped count degrades the report even when the list has no entries.
  const StatusCase cases[] = {
      {"empty", 0, {}, false, "\"status\":\"healthy\""},
      {"failed flag", 0, {}, true, "\"status\":\"failed\""},
      {"dropped only", 1, {}, false, "\"status\":\"degraded\""},
      {"warning", 0, {1}, false, "\"status\":\"degraded\""},
      {"warning then fatal", 0, {1, 3}, false, "\"status\":\"failed\""},
      {"info only", 0, {0, 0}, false, "\"status\":\"healthy\""},
      {"severity above fatal", 0, {7}, false, "\"status\":\"failed\""},
  };
  for (const StatusCase& c : cases) {
    tarnu_runtime_diagnostic_ring ring = emptyRing();
    for (std::uint8_t severity : c.severities)
      appendRuntimeDiagnostic(ring, 4, severity, 7, "m", nullptr);
    // Set after the appends, which leave the counter at 0 because the list has room, so each row
    // controls the value by itself.
    ring.dropped = c.dropped;
    const std::string text = writeRuntimeHealthJson(ring, kModule, kVersion, 48000, 128, c.failed);
    EXPECT_NE(text.find(c.status), std::string::npos) << c.name << ": " << text;
  }
}

TEST(RuntimeHealth, UnknownSeverityIsAnUnrecoverableError) {
  tarnu_runtime_diagnostic_ring ring = emptyRing();
  // Code, severity and phase all lie outside their name tables, so each falls back separately.
  // Severity 7 is named "error", yet the entry is marked as not recoverable.
  appendRuntimeDiagnostic(ring, 99, 7, 12, "odd", "");
  const std::string text = writeRuntimeHealthJson(ring, kModule, kVersion, 48000, 128, false);
  EXPECT_NE(text.find("\"code\":\"runtime.unknown\",\"severity\":\"error\",\"phase\":\"process\""),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\"recoverable\":false"), std::string::npos);
  EXPECT_EQ(text.find("\"context\""), std::string::npos);  // empty detail: no context
}

TEST(RuntimeHealth, FirstErrorOnlyWhileItsEntryIsHeld) {
  tarnu_runtime_diagnostic_ring ring = emptyRing();
  appendRuntimeDiagnostic(ring, 1, 3, 5, "product kernel instance creation failed", nullptr);
  std::string text = writeRuntimeHealthJson(ring, kModule, kVersion, 48000, 128, false);
  // firstError repeats the whole entry, found by its sequence number, rather than giving the
  // number alone.
  EXPECT_NE(text.find(",\"firstError\":{\"format\":\"tarnu-plugin-runtime-diagnostic/v1\","
                      "\"schemaVersion\":1,\"sequence\":1,"),
            std::string::npos)
      << text;
  // No held entry has sequence 9. The report then leaves the key out instead of writing null or
  // some other entry.
  ring.firstErrorSequence = 9;
  text = writeRuntimeHealthJson(ring, kModule, kVersion, 48000, 128, false);
  EXPECT_EQ(text.find("firstError"), std::string::npos);
}

TEST(RuntimeHealth, CountAboveCapacityReadsAs32) {
  tarnu_runtime_diagnostic_ring ring = emptyRing();
  // Info entries leave firstErrorSequence at 0, so no firstError copy adds another "sequence" key
  // to the count taken below.
  for (int i = 0; i < 32; ++i) appendRuntimeDiagnostic(ring, 4, 0, 7, "m", nullptr);
  // The writer has to limit this count to the 32 entries that exist; trusting it would read far
  // past the array.
  ring.count = 1000;
  // Unterminated texts must end at their arrays instead of running into the next field.
  std::memset(ring.entries[31].message, 'x', sizeof ring.entries[31].message);
  std::memset(ring.entries[31].detail, 'y', sizeof ring.entries[31].detail);
  const std::string text = writeRuntimeHealthJson(ring, kModule, kVersion, 48000, 128, false);
  EXPECT_NE(text.find("\"counters\":{\"diagnostics\":32,"), std::string::npos);
  std::size_t entries = 0;
  for (std::size_t at = text.find("\"sequence\":"); at != std::string::npos;
       at = text.find("\"sequence\":", at + 1))
    ++entries;
  EXPECT_EQ(entries, 32u);
  // An appended message ends at 191 characters, but this one fills all 192 bytes with no
  // terminator. The closing quote in the search text proves that the output stops at the end of
  // the array.
  EXPECT_NE(text.find("\"message\":\"" + std::string(192, 'x') + "\""), std::string::npos);
  EXPECT_NE(text.find("\"detail\":\"" + std::string(128, 'y') + "\""), std::string::npos);
}

TEST(RuntimeDiagnosticNames, LookupsFallBackOutsideTheirTables) {
  EXPECT_STREQ(runtimeDiagnosticCodeName(0), "runtime.unknown");
  EXPECT_STREQ(runtimeDiagnosticCodeName(1), "runtime.kernel-create-failed");
  // 26 is a gap inside the range of codes, between 25 and the named 27 and 28, so a single upper
  // bound would not be enough to reject it.
  EXPECT_STREQ(runtimeDiagnosticCodeName(26), "runtime.unknown");
  EXPECT_STREQ(runtimeDiagnosticCodeName(27), "bank.missing");
  EXPECT_STREQ(runtimeDiagnosticCodeName(28), "bank.hash-mismatch");
  EXPECT_STREQ(runtimeDiagnosticCodeName(29), "runtime.unknown");
  // The largest 32-bit value checks that the bounds test holds at the extreme and does not wrap
  // into the table.
  EXPECT_STREQ(runtimeDiagnosticCodeName(0xFFFFFFFFu), "runtime.unknown");
  EXPECT_STREQ(runtimeDiagnosticSeverityName(3), "fatal");
  // The first value past the severity table. It reads as "error" and not as "fatal", the last name
  // in the table.
  EXPECT_STREQ(runtimeDiagnosticSeverityName(4), "error");
  EXPECT_STREQ(runtimeDiagnosticPhaseName(11), "shutdown");
  // The phase fallback is "process", itself a phase name, so a reader of the report cannot tell an
  // unknown phase from a real process entry.
  EXPECT_STREQ(runtimeDiagnosticPhaseName(12), "process");
  EXPECT_STREQ(runtimeDiagnosticPhaseName(255), "process");
}

}  // namespace
}  // namespace tarnu
