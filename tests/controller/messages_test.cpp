// Peer messages: what the controller takes from the processor in notify, and what it sends.
#include <gtest/gtest.h>

#include <string>

#include "controller_rig.h"
#include "diagnostics/host_facts.h"
#include "diagnostics/transport_fact.h"

namespace {

using namespace controller_test;
using tarnu::DiagnosticLifecycleKind;

// Gives a record of exactly kHostFactsRecordBytes, the size notify insists on. The length is
// passed to std::string explicitly, since the bytes are binary and a zero among them must not end
// the string.
std::string hostFactsRecord(double sampleRate, const char* name = "") {
  tarnu::HostFacts facts;
  facts.sampleRate = sampleRate;
  facts.maxBlockFrames = 512;
  facts.internalSampleRate = 48000;
  std::strncpy(facts.hostName, name, sizeof facts.hostName - 1);
  uint8_t bytes[tarnu::kHostFactsRecordBytes];
  tarnu::encodeHostFacts(facts, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Both has-flags are set so that tempo and time signature each take part in the comparison; the
// denominator keeps its default, so two records can differ here only in tempo, numerator and
// frame.
std::string transportRecord(double tempo, int32_t numerator, uint64_t frame) {
  tarnu::TransportFact fact;
  fact.hasTempo = 1;
  fact.tempo = tempo;
  fact.hasTimeSignature = 1;
  fact.numerator = numerator;
  fact.atFrame = frame;
  uint8_t bytes[tarnu::kTransportFactRecordBytes];
  tarnu::encodeTransportFact(fact, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// A host context that hands out no message objects.
class NoMessageHost : public tarnu::host::HostApplication {
 public:
  // A plug-in gets its IMessage objects from this call, so with this host the controller has
  // nothing to send through.
  tresult PLUGIN_API createInstance(TUID, TUID, void** obj) SMTG_OVERRIDE {
    *obj = nullptr;
    return kNoInterface;
  }
};

TEST(ControllerMessagesIn, HostFactsOfExactSizeAreMergedUnderTheControllersIdentity) {
  Rig rig("VST3 Validator");
  rig.open();
  const uint32 before = rig.ctl->lifecycle().count();
  const std::string record = hostFactsRecord(44100, "from the processor");
  const std::string shortRecord = record.substr(0, record.size() - 1);
  // One byte short and no payload at all: both messages are answered kResultOk, but nothing is
  // merged or recorded.
  EXPECT_EQ(rig.deliver("tarnu.diag.hostFacts", &shortRecord), kResultOk);
  EXPECT_EQ(rig.deliver("tarnu.diag.hostFacts"), kResultOk);
  EXPECT_EQ(rig.ctl->currentHostFacts().sampleRate, 0);
  EXPECT_EQ(rig.ctl->lifecycle().count(), before);

  ASSERT_EQ(rig.deliver("tarnu.diag.hostFacts", &record), kResultOk);
  EXPECT_EQ(rig.ctl->currentHostFacts().sampleRate, 44100);
  // The record brought its own name, but the controller keeps the one it got from its host, and
  // the kind that follows from it. The sample rate is taken over.
  EXPECT_STREQ(rig.ctl->currentHostFacts().hostName, "VST3 Validator");
  EXPECT_EQ(rig.ctl->currentHostFacts().validatorHost, 4);

  const std::string again = hostFactsRecord(96000);
  // The event needs both rates: 96000 from this record and 44100 from the one before, so the merge
  // has to compare before it overwrites.
  ASSERT_EQ(rig.deliver("tarnu.diag.hostFacts", &again), kResultOk);
  const auto& event = rig.newest();
  EXPECT_EQ(event.kind, DiagnosticLifecycleKind::SampleRateChanged);
  EXPECT_EQ(field(event, "sampleRate")->number, 96000);
  EXPECT_EQ(field(event, "previous")->number, 44100);
  // Before a hello, host changes reach the page only as lifecycle events.
  EXPECT_TRUE(rig.pageOf("tarnu.hostChanged").empty());
}

TEST(ControllerMessagesIn, RuntimeHealthReportsReplaceEachOtherAndReachThePage) {
  Rig rig;
  rig.open();
  const std::string first = R"({"format":"tarnu-runtime-health/v1","n":1})";
  const std::string second = R"({"format":"tarnu-runtime-health/v1","n":2})";
  ASSERT_EQ(rig.deliver("tarnu.runtimeDiagnostics", &first), kResultOk);
  ASSERT_EQ(rig.deliver("tarnu.runtimeDiagnostics", &second), kResultOk);
  EXPECT_EQ(rig.ctl->currentRuntimeHealthReport(), second);
  const auto sent = rig.pageOf("tarnu.runtimeDiagnostics");
  ASSERT_EQ(sent.size(), 2u);
  // The report goes into the page message as raw JSON, not as a quoted string, so the page gets a
  // nested object.
  EXPECT_EQ(sent[1], "{\"type\":\"tarnu.runtimeDiagnostics\",\"report\":" + second + "}");
  EXPECT_EQ(rig.newest().kind, DiagnosticLifecycleKind::RuntimeDiagnostic);
  EXPECT_EQ(field(rig.newest(), "reportBytes")->number, static_cast<double>(second.size()));

  // Accepted sizes run from 1 to 65536 bytes. A report of 0 or 65537 bytes is still answered
  // kResultOk and leaves the second one in place.
  const std::string empty;
  const std::string huge(65537, 'x');
  const std::string largest(65536, 'y');
  EXPECT_EQ(rig.deliver("tarnu.runtimeDiagnostics", &empty), kResultOk);
  EXPECT_EQ(rig.deliver("tarnu.runtimeDiagnostics", &huge), kResultOk);
  EXPECT_EQ(rig.ctl->currentRuntimeHealthReport(), second);
  EXPECT_EQ(rig.deliver("tarnu.runtimeDiagnostics", &largest), kResultOk);
  EXPECT_EQ(rig.ctl->currentRuntimeHealthReport().size(), 65536u);
}

TEST(ControllerMessagesIn, LifecycleNamesAreRecordedWhenTheyNameAKind) {
  Rig rig;
  rig.open();
  const uint32 before = rig.ctl->lifecycle().count();
  // Matching is exact and over the full length: one letter too many, a capital, an overlong name
  // and an empty one are dropped. "reset\0x" is built with its length of 7, since a comparison
  // ending at the zero would see just "reset".
  const std::string bad[] = {"activatedd", "Activated", std::string(64, 'a'),
                             std::string("reset\0x", 7), ""};
  for (const std::string& name : bad)
    EXPECT_EQ(rig.deliver("tarnu.diag.lifecycle", &name), kResultOk);
  EXPECT_EQ(rig.ctl->lifecycle().count(), before);

  const std::string name = "activated";
  ASSERT_EQ(rig.deliver("tarnu.diag.lifecycle", &name), kResultOk);
  EXPECT_EQ(rig.ctl->lifecycle().count(), before + 1);
  EXPECT_EQ(rig.newest().kind, DiagnosticLifecycleKind::Activated);
  EXPECT_EQ(rig.newest().atFrame, -1);
}

TEST(ControllerMessagesIn, TransportChangesAreRecordedAtTheFactsFrame) {
  Rig rig;
  rig.open();
  const uint32 before = rig.ctl->lifecycle().count();
  const std::string first = transportRecord(120, 4, 100);
  ASSERT_EQ(rig.deliver("tarnu.diag.transport", &first), kResultOk);
  EXPECT_EQ(rig.ctl->lifecycle().count(), before);  // nothing to compare with yet

  // Dropping one byte makes the size wrong. The fact must not replace the stored one either: the
  // next change still reports 120 and 4 as previous.
  const std::string tooShort = first.substr(1);
  EXPECT_EQ(rig.deliver("tarnu.diag.transport", &tooShort), kResultOk);
  EXPECT_EQ(rig.ctl->lifecycle().count(), before);

  const std::string second = transportRecord(90, 3, 4800);
  ASSERT_EQ(rig.deliver("tarnu.diag.transport", &second), kResultOk);
  ASSERT_EQ(rig.ctl->lifecycle().count(), before + 2);
  const auto& tempo = rig.ctl->lifecycle().at(before);
  EXPECT_EQ(tempo.kind, DiagnosticLifecycleKind::TempoChanged);
  EXPECT_EQ(tempo.atFrame, 4800);
  EXPECT_EQ(field(tempo, "tempo")->number, 90);
  EXPECT_EQ(field(tempo, "previous")->number, 120);
  const auto& signature = rig.newest();
  EXPECT_EQ(signature.kind, DiagnosticLifecycleKind::TimeSignatureChanged);
  EXPECT_EQ(field(signature, "numerator")->number, 3);
  EXPECT_EQ(field(signature, "previousNumerator")->number, 4);

  // A frame beyond the signed range is stamped as none.
  const std::string far = transportRecord(100, 3, ~0ull);
  // All 64 bits set do not fit a signed frame. The numerator stays 3, so only the tempo changes
  // and the newest event is that one.
  ASSERT_EQ(rig.deliver("tarnu.diag.transport", &far), kResultOk);
  EXPECT_EQ(rig.newest().atFrame, -1);
}

TEST(ControllerMessagesIn, KnownIdsAreAnsweredOkAndOthersGoToTheBase) {
  Rig rig;
  rig.open();
  const std::string payload = "x";
  for (const char* id :
       {"tarnu.runtimeBankResult", "tarnu.diag.signal", "tarnu.diag.lifecycle",
        "tarnu.diag.transport", "tarnu.diag.hostFacts", "tarnu.runtimeDiagnostics"}) {
    // A known id is consumed whether it has no payload or one byte of junk, so a malformed message
    // does not come back to the sender as a failure.
    EXPECT_EQ(rig.deliver(id), kResultOk) << id;
    EXPECT_EQ(rig.deliver(id, &payload), kResultOk) << id;
  }
  EXPECT_EQ(rig.deliver("tarnu.unknown", &payload), kResultFalse);
  EXPECT_EQ(rig.ctl->notify(nullptr), kInvalidArgument);
}

TEST(ControllerMessagesOut, EachTickPollsTheTransportAndDrainsTheFeeds) {
  Rig rig;
  rig.open();
  rig.ctl->tickCadence();
  rig.ctl->tickCadence();
  // Exactly two per tick, so open itself leaves nothing in the peer; the poll precedes the drain
  // each time.
  ASSERT_EQ(rig.peer.messages.size(), 4u);
  for (std::size_t i = 0; i < 4; i += 2) {
    EXPECT_EQ(rig.peer.messages[i].id, "tarnu.diag.transportPoll");
    EXPECT_EQ(rig.peer.messages[i].reset, 0);
    EXPECT_FALSE(rig.peer.messages[i].hasJson);
    EXPECT_EQ(rig.peer.messages[i + 1].id, "tarnu.diag.feedDrain");
    EXPECT_EQ(rig.peer.messages[i + 1].reset, -1);
  }
  rig.ctl->sendResetCounters();
  EXPECT_EQ(rig.peer.messages.back().id, "tarnu.diag.resetCounters");
  EXPECT_DOUBLE_EQ(rig.ctl->cadenceIntervalSeconds(), 1.0 / 30.0);
}

TEST(ControllerMessagesOut, PresetReportCarriesItsBytes) {
  Rig rig;
  rig.open();
  rig.ctl->sendPresetLoadedToProcessor("kit-01", 6);
  const auto sent = rig.peer.withId("tarnu.diag.presetLoaded");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].json, "kit-01");
}

TEST(ControllerMessagesOut, WithoutMessageObjectsTheLocalEffectsStillHappen) {
  NoMessageHost host;
  RecordingPeer peer;
  auto ctl = owned(new tarnu::TarnuController);
  ASSERT_EQ(ctl->initialize(static_cast<IHostApplication*>(&host)), kResultOk);
  ctl->connect(&peer);
  // Each of these three calls also tries to notify the processor. The failed send must not stop
  // the work that happens in the controller itself: the preset becomes current and the map is
  // adopted.
  ctl->tickCadence();
  ctl->applyFactoryPreset(2);
  tarnu::CcMap map;
  map.count = 1;
  ctl->adoptCcMap(map);
  EXPECT_TRUE(peer.messages.empty());
  EXPECT_STREQ(ctl->currentPresetState().currentId, "three-over-four");
  EXPECT_TRUE(ctl->hasCustomCcMap());
  ctl->terminate();
}

}  // namespace
