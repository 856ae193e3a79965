// Diagnostic feeds over the bridge: subscription with its lifecycle replay and transport reset,
// lifecycle publication while subscribed, the editor's slots, and the standard-error lines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "controller_rig.h"
#include "diagnostics/transport_fact.h"

namespace {

using namespace controller_test;
using tarnu::DiagnosticLifecycleKind;

void post(Rig& rig, const std::string& text) {
  rig.ctl->handleBridgeMessage(text.data(), text.size());
}

// Capture surrounds only the post, so anything written while the rig was opened stays out of the
// result.
std::string stderrOf(Rig& rig, const std::string& text) {
  testing::internal::CaptureStderr();
  post(rig, text);
  return testing::internal::GetCapturedStderr();
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  // The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
  // twice in "aaa".
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(BridgeDiagnostics, SubscriptionReplaysTheLogAndAsksForAFreshTransport) {
  Rig rig;
  rig.open();
  // This puts an event in the log before anyone subscribes. The page and peer are then cleared, so
  // the counts below cover the subscription alone.
  rig.ctl->onEditorOpened();
  rig.page.clear();
  rig.peer.messages.clear();

  post(rig, R"({"type":"tarnu.diag.subscribe","feeds":["lifecycle"],"hz":120})");
  EXPECT_EQ(rig.ctl->diagnosticFeedMask(), 64u);
  EXPECT_EQ(rig.ctl->diagnosticFeedHz(), 30);
  // The whole log is replayed as one message, so both earlier events are looked for in the same
  // text.
  ASSERT_EQ(rig.page.size(), 1u);
  EXPECT_EQ(rig.page[0].rfind("{\"type\":\"tarnu.lifecycle\"", 0), 0u) << rig.page[0];
  EXPECT_NE(rig.page[0].find("\"created\""), std::string::npos);
  EXPECT_NE(rig.page[0].find("\"editorOpened\""), std::string::npos);

  const auto polls = rig.peer.withId("tarnu.diag.transportPoll");
  ASSERT_EQ(polls.size(), 1u);
  EXPECT_EQ(polls[0].reset, 1);
  // The poll with `reset` 1 went out during the subscribe call itself, so no reset is left for a
  // later tick.
  EXPECT_FALSE(rig.ctl->isTransportResetPending());
}

TEST(BridgeDiagnostics, FeedRateIsCappedAt30AndKeptOtherwise) {
  struct Case {
    // The rate is spliced in as raw text so that `nan`, which standard JSON cannot express, can be
    // tried as well.
    const char* hz;
    double stored;
    // The stored rate and the tick interval can disagree. A rate of 10 gives 0.1 s, but -5 is
    // stored as it stands while the interval stays at 1/30 s, so a rate of zero or below never
    // becomes a divisor.
    double intervalSeconds;
  };
  const Case cases[] = {
      {"120", 30, 1.0 / 30}, {"10", 10, 0.1},      {"-5", -5, 1.0 / 30},
      {"0", 0, 1.0 / 30},    {"nan", 0, 1.0 / 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hz);
    Rig rig;
    rig.open();
    post(rig,
         std::string(R"({"type":"tarnu.diag.subscribe","feeds":["transport"],"hz":)") + c.hz + "}");
    EXPECT_EQ(rig.ctl->diagnosticFeedHz(), c.stored);
    EXPECT_DOUBLE_EQ(rig.ctl->cadenceIntervalSeconds(), c.intervalSeconds);
  }
}

TEST(BridgeDiagnostics, SubscribingToTransportSendsTheLastFactOnce) {
  Rig rig;
  rig.open();
  tarnu::TransportFact fact;
  fact.hasTempo = 1;
  fact.tempo = 97;
  rig.ctl->adoptTransportFact(fact);
  rig.page.clear();
  post(rig, R"({"type":"tarnu.diag.subscribe","feeds":["transport"]})");
  ASSERT_EQ(rig.pageOf("tarnu.transport").size(), 1u);
  // The fact is spent: a second subscription has none to send.
  post(rig, R"({"type":"tarnu.diag.subscribe","feeds":["transport"]})");
  // The page was not cleared between the two subscriptions, so a count still at one means that the
  // second sent nothing.
  EXPECT_EQ(rig.pageOf("tarnu.transport").size(), 1u);
}

TEST(BridgeDiagnostics, LifecycleEventsReachThePageOnlyWhileSubscribed) {
  Rig rig;
  rig.open();
  rig.page.clear();
  rig.ctl->onEditorOpened();
  EXPECT_TRUE(rig.page.empty());

  // An unknown feed name is skipped without spoiling the rest of the list: "lifecycle" still takes
  // effect.
  post(rig, R"({"type":"tarnu.diag.subscribe","feeds":["lifecycle","nonsense"]})");
  // Drops the replay sent on subscribing, leaving only the two errors to count. The null reason is
  // reported as "unknown".
  rig.page.clear();
  rig.ctl->onEditorError(nullptr);
  rig.ctl->onEditorError("no ui root");
  ASSERT_EQ(rig.page.size(), 2u);
  EXPECT_NE(rig.page[0].find("\"reason\":\"unknown\""), std::string::npos) << rig.page[0];
  EXPECT_NE(rig.page[1].find("\"reason\":\"no ui root\""), std::string::npos) << rig.page[1];

  post(rig, R"({"type":"tarnu.diag.unsubscribe"})");
  rig.ctl->onEditorOpened();
  EXPECT_EQ(rig.page.size(), 2u);
  EXPECT_EQ(rig.ctl->diagnosticFeedMask(), 0u);
}

TEST(BridgeDiagnostics, EditorCloseDeliversItsOwnEventThenEndsTheSubscription) {
  Rig rig;
  rig.open();
  // The hello is sent first so that finding it unmarked after the close shows a real change.
  post(rig, R"({"type":"tarnu.ready"})");
  post(rig, R"({"type":"tarnu.diag.subscribe","feeds":["lifecycle"],"hz":20})");
  rig.page.clear();
  rig.ctl->onEditorClosed();
  ASSERT_EQ(rig.page.size(), 1u);
  // The close event has to be published before the feed mask is cleared, or the page would miss
  // it. It must also appear only once within that message.
  EXPECT_EQ(occurrences(rig.page[0], "\"editorClosed\""), 1u) << rig.page[0];
  EXPECT_EQ(rig.ctl->diagnosticFeedMask(), 0u);
  EXPECT_EQ(rig.ctl->diagnosticFeedHz(), 0);
  EXPECT_FALSE(rig.ctl->hasSentHello());

  rig.ctl->onEditorOpened();
  EXPECT_EQ(rig.page.size(), 1u);
  // The log keeps recording without a subscriber; only delivery to the page has stopped.
  EXPECT_EQ(rig.newest().kind, DiagnosticLifecycleKind::EditorOpened);
}

TEST(BridgeDiagnostics, OnlyMessagesThatDoNotParseWriteTheMalformedLine) {
  struct Case {
    std::string message;
    std::string line;
  };
  // Text that is not JSON, trailing text after a complete value, a top level that is not an
  // object, and a known field of the wrong type all count as malformed. A missing or unknown type,
  // or a stimulus without its body, is ignored silently. The number in the line is the length of
  // the whole message, so `{"type":5}` gives 10.
  const Case cases[] = {
      {"abc", "tarnu-plugin-shell: malformed bridge message (3 bytes)\n"},
      {"{} x", "tarnu-plugin-shell: malformed bridge message (4 bytes)\n"},
      {"[1]", "tarnu-plugin-shell: malformed bridge message (3 bytes)\n"},
      {R"({"type":5})", "tarnu-plugin-shell: malformed bridge message (10 bytes)\n"},
      {R"({"type":"tarnu.diag.subscribe","feeds":[1]})",
       "tarnu-plugin-shell: malformed bridge message (43 bytes)\n"},
      {"", "tarnu-plugin-shell: malformed bridge message (0 bytes)\n"},
      {"{}", ""},
      {R"({"type":"tarnu.unknown"})", ""},
      {R"({"type":"tarnu.diag.stimulus"})", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Rig rig;
    rig.open();
    rig.page.clear();
    EXPECT_EQ(stderrOf(rig, c.message), c.line);
    EXPECT_TRUE(rig.page.empty());
  }
}

TEST(BridgeDiagnostics, NoteMessagesWriteTheirLineAndReachNothingElse) {
  struct Case {
    const char* message;
    const char* line;
  };
  // Notes are cut toward zero, so -3.7 becomes -3 and not -4. Values beyond 32 bits stop at the
  // limits: 1e12 gives 2147483647, and -1e400, too large for a double, gives the minimum. A `nan`
  // or missing note becomes 0.
  const Case cases[] = {
      {R"({"type":"tarnu.noteOn","note":60.9,"velocity":1})",
       "tarnu-plugin-shell: bridge tarnu.noteOn note=60\n"},
      {R"({"type":"tarnu.noteOff","note":-3.7})",
       "tarnu-plugin-shell: bridge tarnu.noteOff note=-3\n"},
      {R"({"type":"tarnu.noteOn","note":1e12})",
       "tarnu-plugin-shell: bridge tarnu.noteOn note=2147483647\n"},
      {R"({"type":"tarnu.noteOn","note":-1e400})",
       "tarnu-plugin-shell: bridge tarnu.noteOn note=-2147483648\n"},
      {R"({"type":"tarnu.noteOn","note":nan})", "tarnu-plugin-shell: bridge tarnu.noteOn note=0\n"},
      {R"({"type":"tarnu.noteOn"})", "tarnu-plugin-shell: bridge tarnu.noteOn note=0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Rig rig;
    rig.open();
    rig.peer.messages.clear();
    rig.page.clear();
    EXPECT_EQ(stderrOf(rig, c.message), c.line);
    EXPECT_TRUE(rig.peer.messages.empty());
    EXPECT_TRUE(rig.handler.calls().empty());
    EXPECT_TRUE(rig.page.empty());
  }
}

}  // namespace
