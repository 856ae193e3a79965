// State streams: the processor's state restored on the controller side, the controller's own
// document, and the CC map those bring, as the host's MIDI mapping sees it.
#include <gtest/gtest.h>

#include <string>

#include "controller/cc_assignment.h"
#include "controller/controller_state_document.h"
#include "controller_rig.h"
#include "documents/state_document.h"
#include "pluginterfaces/base/ibstream.h"

namespace {

using namespace controller_test;
using tarnu::DiagnosticLifecycleKind;
using tarnu::host::HandlerCall;

// The first binding gives no channel and so answers on every one; the second names channel 3,
// which is the host's channel 2, since documents count from 1. The paths stand for parameters 13
// and 7.
const std::string kTwoBindings =
    R"({"ccMap":{"version":1,"bindings":[{"cc":74,"path":"mix.wet"},{"cc":1,"channel":3,"path":"tone.high"}]}})";

// A stream that hands out its text in reads of at most `limit` bytes, counting the reads.
class CountingStream : public IBStream {
 public:
  // failAfter is the number of reads that succeed before one fails; -1 lets none fail.
  CountingStream(std::string body, int32 failAfter = -1)
      : text(std::move(body)), failAt(failAfter) {}
  int32 reads = 0;
  tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) SMTG_OVERRIDE {
    if (failAt >= 0 && reads == failAt) return kResultFalse;
    ++reads;
    // At the end of the text this is 0 and the read still returns kResultOk, so the reader must
    // take an empty read as the end.
    const auto n = static_cast<int32>(
        std::min<std::size_t>(static_cast<std::size_t>(numBytes), text.size() - pos));
    std::memcpy(buffer, text.data() + pos, static_cast<std::size_t>(n));
    pos += static_cast<std::size_t>(n);
    if (numBytesRead) *numBytesRead = n;
    return kResultOk;
  }
  tresult PLUGIN_API write(void*, int32, int32*) SMTG_OVERRIDE { return kResultFalse; }
  // Neither seek nor tell works, so the controller cannot ask for the size and has to read until
  // nothing comes.
  tresult PLUGIN_API seek(int64, int32, int64*) SMTG_OVERRIDE { return kResultFalse; }
  tresult PLUGIN_API tell(int64*) SMTG_OVERRIDE { return kResultFalse; }
  tresult PLUGIN_API queryInterface(const TUID, void** obj) SMTG_OVERRIDE {
    *obj = nullptr;
    return kNoInterface;
  }
  // Fixed counts: the stream lives on the test's stack and must not be deleted by a release.
  uint32 PLUGIN_API addRef() SMTG_OVERRIDE { return 2; }
  uint32 PLUGIN_API release() SMTG_OVERRIDE { return 1; }

 private:
  std::string text;
  std::size_t pos = 0;
  int32 failAt;
};

// {"params":{"mix.wet":0.25}} padded with blanks to `size` bytes.
std::string paddedState(std::size_t size) {
  // size must be at least the document's own 27 bytes, or the unsigned subtraction below would
  // wrap.
  std::string text = R"({"params":{"mix.wet":0.25}})";
  text.append(size - text.size(), ' ');
  return text;
}

TEST(ControllerComponentState, RestoresOnlyTheGivenParametersAndReportsThem) {
  Rig rig;
  rig.open();
  rig.page.clear();
  // Threshold starts at -60, so -70 clamps to 0.0. Left spans 13, and 5.4 is kept as 5.4 / 13
  // although the host's plain conversion would round it to 5.
  const std::string text = R"({"params":{"mix.wet":0.25,"comp.threshold":-70,"sync.left":5.4}})";
  ASSERT_EQ(rig.restoreComponent(text), kResultOk);

  EXPECT_EQ(rig.ctl->getParamNormalized(13), 0.25);
  EXPECT_EQ(rig.ctl->getParamNormalized(22), 0.0);        // clamped
  EXPECT_EQ(rig.ctl->getParamNormalized(1), 5.4 / 13.0);  // no step snapping
  EXPECT_EQ(rig.ctl->getParamNormalized(0), 0.4);         // untouched
  EXPECT_EQ(rig.pageOf("tarnu.paramChanged").size(), 3u);
  EXPECT_TRUE(rig.handler.calls().empty());  // no host edits
  EXPECT_EQ(rig.ctl->currentPresetState().lastStateBytes, static_cast<int64>(text.size()));
  EXPECT_FALSE(rig.ctl->hasCustomCcMap());

  const auto& event = rig.newest();
  EXPECT_EQ(event.kind, DiagnosticLifecycleKind::StateRestored);
  EXPECT_EQ(field(event, "stateBytes")->number, static_cast<double>(text.size()));
  EXPECT_STREQ(field(event, "source")->text, "component");
}

// Short reads are normal: only a read that gives nothing ends the state.
TEST(ControllerComponentState, ReadsInChunksUntilTheStreamRunsDry) {
  struct Case {
    std::size_t size;
    int32 reads;
  };
  // The reads are of 4096 bytes, and the final empty one counts too: 4096 takes one full and one
  // empty read, 4097 takes 4096, 1 and 0.
  for (const Case c : {Case{100, 2}, Case{4095, 2}, Case{4096, 2}, Case{4097, 3}, Case{8192, 3}}) {
    SCOPED_TRACE(c.size);
    Rig rig;
    rig.open();
    CountingStream stream(paddedState(c.size));
    ASSERT_EQ(rig.ctl->setComponentState(&stream), kResultOk);
    EXPECT_EQ(stream.reads, c.reads);
    EXPECT_EQ(rig.ctl->getParamNormalized(13), 0.25);
    EXPECT_EQ(rig.ctl->currentPresetState().lastStateBytes, static_cast<int64>(c.size));
  }
}

TEST(ControllerComponentState, FailedReadParsesWhatArrived) {
  Rig rig;
  rig.open();
  // The whole document sits in the first 4096 bytes; the read after it fails.
  CountingStream stream(paddedState(8192), 1);
  ASSERT_EQ(rig.ctl->setComponentState(&stream), kResultOk);
  // A failed read ends the state like an empty one; the size kept is what arrived, not the 8192
  // the stream holds.
  EXPECT_EQ(rig.ctl->currentPresetState().lastStateBytes, 4096);
}

TEST(ControllerComponentState, BadTextChangesNothing) {
  Rig rig;
  rig.open();
  const uint32 events = rig.ctl->lifecycle().count();
  // The first text has a valid value before its stray x, yet parameter 13 keeps its default:
  // nothing may be applied until the whole text has parsed.
  for (const std::string& text :
       {std::string(R"({"params":{"mix.wet":0.25}} x)"), std::string("{"), std::string("")}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(rig.restoreComponent(text), kResultFalse);
  }
  EXPECT_EQ(rig.ctl->setComponentState(nullptr), kResultFalse);
  EXPECT_EQ(rig.ctl->getParamNormalized(13), 0.5);
  EXPECT_EQ(rig.ctl->lifecycle().count(), events);
  // -1 means that no component state has been restored yet.
  EXPECT_EQ(rig.ctl->currentPresetState().lastStateBytes, -1);
}

TEST(ControllerComponentState, NonFiniteValuesAreClampedOrSkipped) {
  Rig rig;
  rig.open();
  // The reader takes strtod's words; a NaN keeps the current value, infinities clamp.
  ASSERT_EQ(
      rig.restoreComponent(R"({"params":{"mix.wet":NaN,"mix.dry":-Infinity,"sync.bpm":1e999}})"),
      kResultOk);
  // NaN has no place in the range, so 13 keeps 0.5. 1e999 overflows to infinity in strtod and
  // clamps to the top of the tempo range, 1.0.
  EXPECT_EQ(rig.ctl->getParamNormalized(13), 0.5);
  EXPECT_EQ(rig.ctl->getParamNormalized(12), 0.0);
  EXPECT_EQ(rig.ctl->getParamNormalized(0), 1.0);
}

TEST(ControllerComponentState, CcMapInTheComponentStateIsAdopted) {
  Rig rig;
  rig.open();
  // This state has no "params"; the map alone is enough for success.
  ASSERT_EQ(rig.restoreComponent(kTwoBindings), kResultOk);
  EXPECT_TRUE(rig.ctl->hasCustomCcMap());
  EXPECT_EQ(rig.ctl->currentCcMap().count, 2u);
  EXPECT_EQ(rig.peer.withId("tarnu.ccMap").size(), 1u);
}

TEST(ControllerState, DocumentHoldsOnlyWhatItHas) {
  tarnu::CcMap map;
  map.count = 1;
  map.bindings[0].cc = 7;
  map.bindings[0].paramIndex = 15;
  tarnu::SamplerPadOverrides pads;
  tarnu::SamplerPadOverride pad;
  pad.padId = "kick";
  pad.mask = 1u << 2;
  pad.gain = 0.5;
  pads.entries.push_back(pad);

  std::string none, mapOnly, both;
  // A null pointer leaves its section out, so with two of them an empty object remains.
  tarnu::writeControllerStateJson(none, nullptr, nullptr);
  tarnu::writeControllerStateJson(mapOnly, &map, nullptr);
  tarnu::writeControllerStateJson(both, &map, &pads);
  EXPECT_EQ(none, "{}");
  // rfind with position 0 can match only at the start, which makes it a prefix test.
  EXPECT_EQ(mapOnly.rfind("{\"ccMap\":{", 0), 0u);
  EXPECT_EQ(mapOnly.find("sampler"), std::string::npos);
  // Taking the closing brace off mapOnly gives the text that must go on with the sampler section,
  // so adding pads must not change how the map is written.
  EXPECT_EQ(
      both.rfind(
          mapOnly.substr(0, mapOnly.size() - 1) + ",\"sampler\":{\"v\":1,\"pads\":{\"kick\":", 0),
      0u);

  // The state-document reader takes it back whole.
  tarnu::StateChunk chunk;
  ASSERT_TRUE(tarnu::parseStateJson(both.data(), both.size(), chunk));
  EXPECT_TRUE(chunk.hasCcMap);
  EXPECT_EQ(chunk.ccMap.bindings[0].paramIndex, 15);
  EXPECT_TRUE(chunk.hasSampler);
  ASSERT_EQ(chunk.pads.entries.size(), 1u);
  EXPECT_EQ(chunk.pads.entries[0].gain, 0.5);
}

TEST(ControllerState, RoundTripsTheCcMapBetweenControllers) {
  Rig first;
  first.open();
  EXPECT_EQ(first.saveController(), "{}");
  ASSERT_EQ(first.restoreController(kTwoBindings), kResultOk);
  const std::string saved = first.saveController();
  EXPECT_EQ(saved.rfind("{\"ccMap\":{\"version\":1,\"bindings\":[", 0), 0u);

  Rig second;
  second.open();
  ASSERT_EQ(second.restoreController(saved), kResultOk);
  // Saving what was just restored must give the same bytes, so repeated saves do not drift.
  EXPECT_EQ(second.saveController(), saved);
  // 99 is no parameter's id in the table, so an answer that leaves id unset would show.
  ParamID id = 99;
  EXPECT_EQ(second.ctl->getMidiControllerAssignment(0, 5, 74, id), kResultTrue);
  EXPECT_EQ(id, 13u);
}

TEST(ControllerState, RestoreAdoptsTheMapAndIgnoresParameters) {
  Rig rig;
  rig.open();
  rig.page.clear();
  const uint32 events = rig.ctl->lifecycle().count();
  // Here ccMap is a bare array without a version; both forms are read. The "params" beside it
  // belong to the component state and are passed over.
  ASSERT_EQ(
      rig.restoreController(R"({"params":{"mix.wet":0.1},"ccMap":[{"cc":5,"path":"mix.dry"}]})"),
      kResultOk);
  EXPECT_EQ(rig.ctl->getParamNormalized(13), 0.5);
  // lastStateBytes tracks the component state, so a controller restore leaves it at -1.
  EXPECT_EQ(rig.ctl->currentPresetState().lastStateBytes, -1);

  // adoptCcMap: host re-reads assignments at the next tick, the processor and the page get
  // the map, one event.
  EXPECT_TRUE(rig.handler.calls().empty());
  // Adopting the map only notes the restart; the host is called here, from the tick, and not from
  // inside its own setState call.
  rig.ctl->tickCadence();
  ASSERT_EQ(rig.handler.calls().size(), 1u);
  EXPECT_EQ(rig.handler.calls()[0].kind, HandlerCall::kRestartComponent);
  EXPECT_EQ(rig.handler.calls()[0].flags, kMidiCCAssignmentChanged);
  const auto sent = rig.peer.withId("tarnu.ccMap");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].json.find("\"mix.dry\""), std::string::npos);
  ASSERT_EQ(rig.pageOf("tarnu.ccMapChanged").size(), 1u);
  ASSERT_EQ(rig.ctl->lifecycle().count(), events + 1);
  EXPECT_EQ(rig.newest().kind, DiagnosticLifecycleKind::CcMapChanged);
  EXPECT_EQ(field(rig.newest(), "bindings")->number, 1);
}

TEST(ControllerState, EmptyAndBadControllerStates) {
  Rig rig;
  rig.open();
  ASSERT_EQ(rig.restoreController(kTwoBindings), kResultOk);
  // Empty text succeeds here, though setComponentState refuses it, and the adopted map stays.
  EXPECT_EQ(rig.restoreController(""), kResultOk);
  EXPECT_EQ(rig.restoreController("{}"), kResultOk);  // leaves the map alone
  EXPECT_EQ(rig.restoreController("{\"ccMap\":"), kResultFalse);
  EXPECT_EQ(rig.ctl->setState(nullptr), kResultFalse);
  EXPECT_EQ(rig.ctl->getState(nullptr), kResultFalse);
  EXPECT_EQ(rig.ctl->currentCcMap().count, 2u);
}

TEST(ControllerMidiMapping, AnswersFromTheFirstMatchingBinding) {
  tarnu::CcMap map;
  map.count = 5;
  auto bind = [&](uint32 slot, uint8_t cc, uint8_t channel, int32_t param, bool enabled) {
    map.bindings[slot].cc = cc;
    map.bindings[slot].channel = channel;
    map.bindings[slot].paramIndex = param;
    map.bindings[slot].enabled = enabled;
  };
  bind(0, 10, 0, 3, false);  // disabled: passed over
  bind(1, 10, 0, 4, true);
  bind(2, 10, 0, 5, true);   // same controller, later: loses
  bind(3, 20, 3, 6, true);   // host channel 2 only
  bind(4, 30, 0, 25, true);  // names no parameter
  bind(5, 40, 0, 7, true);   // past count

  struct Case {
    int32 bus;
    int32 channel;
    int32 cc;
    bool found;
    uint32 param;
  };
  // Binding channel 0 matches any host channel, and 3 matches host channel 2 alone. Bus 1 and
  // controllers -1 and 128 find nothing. Parameter 25 is one past the last table index, 24, so its
  // binding is no match either.
  const Case cases[] = {
      {0, 0, 10, true, 4},  {0, 15, 10, true, 4}, {0, 2, 20, true, 6},   {0, 3, 20, false, 0},
      {0, 0, 20, false, 0}, {1, 0, 10, false, 0}, {0, 0, 128, false, 0}, {0, 0, -1, false, 0},
      {0, 0, 30, false, 0}, {0, 0, 40, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bus << "/" << c.channel << "/" << c.cc);
    uint32 param = 99;
    EXPECT_EQ(tarnu::ccAssignment(map, c.bus, c.channel, c.cc, param), c.found);
    if (c.found) {
      EXPECT_EQ(param, c.param);
    }
  }
  map.count = 1000;  // a count past the capacity reads 64 slots, no further
  uint32 param = 0;
  EXPECT_TRUE(tarnu::ccAssignment(map, 0, 0, 10, param));
}

TEST(ControllerMidiMapping, HostQueriesTheAdoptedMap) {
  Rig rig;
  rig.open();
  ParamID id = 99;
  EXPECT_EQ(rig.ctl->getMidiControllerAssignment(0, 0, 74, id), kResultFalse);
  ASSERT_EQ(rig.restoreController(kTwoBindings), kResultOk);
  EXPECT_EQ(rig.ctl->getMidiControllerAssignment(0, 0, 74, id), kResultTrue);
  EXPECT_EQ(id, 13u);
  // Channel 3 in the document is asked for as 2; the same controller on host channel 0 finds
  // nothing.
  EXPECT_EQ(rig.ctl->getMidiControllerAssignment(0, 2, 1, id), kResultTrue);
  EXPECT_EQ(id, 7u);
  EXPECT_EQ(rig.ctl->getMidiControllerAssignment(0, 0, 1, id), kResultFalse);
  EXPECT_EQ(rig.ctl->getMidiControllerAssignment(1, 0, 74, id), kResultFalse);
  EXPECT_EQ(rig.ctl->getMidiControllerAssignment(0, 0, 128, id), kResultFalse);
}

}  // namespace
