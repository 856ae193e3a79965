// Saved state: the document after start-up, round trips, and streams that deliver or take
// fewer bytes than asked.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "component_rig.h"

using namespace component_test;

namespace {

// A stream that hands over at most `chunk` bytes per call, as some hosts' streams do.
class ChunkedStream : public IBStream {
 public:
  ChunkedStream(std::string text, int32 chunkBytes) : data(std::move(text)), chunk(chunkBytes) {}

  std::string data;
  size_t position = 0;
  int32 chunk;
  int32 writeLimit = -1;  // total bytes a write may still take; -1 unlimited

  tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override {
    int32 n = int32(std::min<size_t>(size_t(std::min(numBytes, chunk)), data.size() - position));
    std::memcpy(buffer, data.data() + position, size_t(n));
    position += size_t(n);
    if (numBytesRead) *numBytesRead = n;
    return kResultOk;
  }
  tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override {
    int32 n = std::min(numBytes, chunk);
    if (writeLimit >= 0) n = std::min(n, writeLimit), writeLimit -= n;
    data.append(static_cast<const char*>(buffer), size_t(n));
    if (numBytesWritten) *numBytesWritten = n;
    return kResultOk;
  }
  tresult PLUGIN_API seek(int64, int32, int64*) override { return kNotImplemented; }
  tresult PLUGIN_API tell(int64* pos) override {
    if (pos) *pos = int64(position);
    return kResultOk;
  }
  tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }
};

const char kDefaultState[] =
    "{\"params\":{\"sync.bpm\":120,\"sync.left\":5,\"sync.right\":11,\"bounce.feedback\":0.5,"
    "\"bounce.cross\":1,\"bounce.seed\":1,\"tone.low\":220,\"tone.high\":6000,\"motion.rate\":0.4,"
    "\"motion.depth\":0.2,\"space.width\":1,\"space.bloom\":0.15,\"mix.dry\":1,\"mix.wet\":0.5,"
    "\"mix.duck\":0,\"master.level\":0.9,\"sync.source\":0,\"verb.on\":0,\"verb.amount\":0.35,"
    "\"sat.on\":0,\"sat.drive\":0.3,\"comp.on\":0,\"comp.threshold\":-24,\"comp.ratio\":4,"
    "\"comp.makeup\":6},\"variation\":16}";

class ComponentState : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rig.open()) << rig.error; }
  ProcessorRig rig;
};

// A state whose text is longer than one 4096-byte read: 200 pad overrides.
std::string longState() {
  std::string pads;
  for (int i = 0; i < 200; ++i)
    pads += std::string(i ? "," : "") + "\"pad-" + std::to_string(i) + "\":{\"gain\":0.5}";
  return "{\"params\":{\"mix.wet\":0.125},\"variation\":3,\"sampler\":{\"v\":1,\"pads\":{" + pads +
         "}}}";
}

}  // namespace

TEST_F(ComponentState, StartsWithTheDefaultsAndVariation16Only) {
  EXPECT_EQ(rig.state(), kDefaultState);
  EXPECT_EQ(rig.component->getState(nullptr), kResultFalse);
  EXPECT_EQ(rig.component->setState(nullptr), kResultFalse);
}

TEST_F(ComponentState, RestoredValuesVariationAndCcMapComeBackBeforeAnyBlock) {
  const std::string saved =
      "{\"params\":{\"sync.bpm\":90,\"mix.wet\":0.7},\"variation\":42,"
      "\"ccMap\":{\"version\":1,\"bindings\":[{\"cc\":74,\"path\":\"mix.wet\"}]}}";
  ASSERT_EQ(rig.restore(saved), kResultOk);
  const std::string state = rig.state();
  EXPECT_NE(state.find("\"sync.bpm\":90,"), std::string::npos) << state;
  EXPECT_NE(state.find("\"mix.wet\":0.7,"), std::string::npos);
  EXPECT_NE(state.find("\"variation\":19,"), std::string::npos);
  EXPECT_NE(state.find("\"ccMap\":{\"version\":1,\"bindings\":[{\"cc\":74,\"path\":\"mix.wet\"}]}"),
            std::string::npos);
  EXPECT_EQ(state.find("\"bank\""), std::string::npos);

  // The same text restores the same state in a second processor.
  ProcessorRig other;
  ASSERT_TRUE(other.open());
  ASSERT_EQ(other.restore(state), kResultOk);
  EXPECT_EQ(other.state(), state);
}

TEST_F(ComponentState, RestoredValuesReachTheKernelWithTheNextBlocks) {
  ASSERT_TRUE(rig.start(48000, 256));
  // Dry, wet and output all off: the output must die away once the values arrive.
  ASSERT_EQ(rig.restore("{\"params\":{\"mix.dry\":0,\"mix.wet\":0,\"master.level\":0}}"),
            kResultOk);
  StereoBuffers in(256, 0.5f), out(256);
  for (int block = 0; block < 40; ++block)
    ASSERT_EQ(rig.process(256, in.channels, 2, out.channels, 2), kResultOk);
  float peak = 0;
  for (float v : out.left) peak = std::max(peak, std::fabs(v));
  EXPECT_LT(peak, 1e-3f);
}

TEST_F(ComponentState, RestoredValuesOutsideTheRangeNeverReachTheSavedState) {
  ASSERT_TRUE(rig.start(48000, 256));
  ASSERT_EQ(rig.restore("{\"params\":{\"mix.wet\":0.3}}"), kResultOk);
  // A NaN keeps the value the parameter has; anything else is held to the row's range, as the
  // controller holds it, infinities included.
  ASSERT_EQ(rig.restore("{\"params\":{\"mix.wet\":NaN,\"sync.bpm\":1e999,\"tone.low\":-1e999,"
                        "\"tone.high\":1e308,\"comp.threshold\":-70,\"sync.left\":5.4}}"),
            kResultOk);
  StereoBuffers in(256, 0.5f), out(256);
  ASSERT_EQ(rig.process(256, in.channels, 2, out.channels, 2), kResultOk);
  const std::string state = rig.state();
  EXPECT_NE(state.find("\"mix.wet\":0.3,"), std::string::npos) << state;
  EXPECT_NE(state.find("\"sync.bpm\":240,"), std::string::npos) << state;
  EXPECT_NE(state.find("\"tone.low\":20,"), std::string::npos) << state;
  EXPECT_NE(state.find("\"tone.high\":20000,"), std::string::npos) << state;
  EXPECT_NE(state.find("\"comp.threshold\":-60,"), std::string::npos) << state;
  EXPECT_NE(state.find("\"sync.left\":5.4,"), std::string::npos) << state;  // no step snapping
  EXPECT_EQ(state.find("null"), std::string::npos) << state;
}

TEST_F(ComponentState, UnreadableStateFailsAndChangesNothing) {
  ASSERT_EQ(rig.restore("{\"params\":{\"mix.wet\":0.3}}"), kResultOk);
  const std::string before = rig.state();
  for (const char* bad : {"", "{", "{\"params\":[]}", "{\"params\":{\"mix.wet\":tru}}", "{} x"})
    EXPECT_EQ(rig.restore(bad), kResultFalse) << bad;
  EXPECT_EQ(rig.state(), before);
}

TEST_F(ComponentState, StateWithoutSamplerClearsPublishedPadOverrides) {
  ASSERT_EQ(rig.restore("{\"sampler\":{\"v\":1,\"pads\":{\"kick\":{\"gain\":2}}}}"), kResultOk);
  EXPECT_NE(rig.state().find("\"sampler\":{\"v\":1,\"pads\":{\"kick\":{\"gain\":2}}}"),
            std::string::npos);
  ASSERT_EQ(rig.restore("{}"), kResultOk);
  EXPECT_EQ(rig.state().find("\"sampler\""), std::string::npos);
}

// A host stream may deliver a long state in short pieces; every piece counts.
TEST_F(ComponentState, ShortReadsStillRestoreTheWholeState) {
  const std::string text = longState();
  ASSERT_GT(text.size(), 4096u);
  for (int32 chunk : {1, 1000, 4095, 4096}) {
    ProcessorRig fresh;
    ASSERT_TRUE(fresh.open());
    ChunkedStream stream(text, chunk);
    ASSERT_EQ(fresh.component->setState(&stream), kResultOk) << chunk;
    const std::string state = fresh.state();
    EXPECT_NE(state.find("\"mix.wet\":0.125,"), std::string::npos) << chunk;
    EXPECT_NE(state.find("\"pad-199\":{\"gain\":0.5}"), std::string::npos) << chunk;
  }
}

TEST_F(ComponentState, ShortWritesAreCompletedOrReportedAsFailure) {
  ASSERT_EQ(rig.restore(longState()), kResultOk);
  const std::string whole = rig.state();

  ChunkedStream pieces("", 100);
  ASSERT_EQ(rig.component->getState(&pieces), kResultOk);
  EXPECT_EQ(pieces.data, whole);

  ChunkedStream full("", 4096);
  full.writeLimit = 1000;  // the medium fills up
  EXPECT_EQ(rig.component->getState(&full), kResultFalse);
}
