// Peer messages from the controller, and the health report a state save sends while
// realtime diagnostics wait.
#include <string>

#include <gtest/gtest.h>

#include "component_rig.h"

using namespace component_test;

namespace {

class ComponentMessages : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rig.open()) << rig.error; }

  tresult send(const char* id, const std::string& json) { return rig.send(id, &json); }
  bool stateHas(const std::string& member) { return rig.state().find(member) != std::string::npos; }

  ProcessorRig rig;
};

const std::string kMap =
    "{\"version\":1,\"bindings\":[{\"cc\":7,\"path\":\"master.level\",\"channel\":2}]}";

}  // namespace

TEST_F(ComponentMessages, DiagnosticPollsAreAnsweredOkAndChangeNothing) {
  const std::string before = rig.state();
  EXPECT_EQ(rig.send("tarnu.diag.transportPoll", nullptr), kResultOk);
  EXPECT_EQ(rig.send("tarnu.diag.feedDrain", nullptr), kResultOk);
  EXPECT_EQ(rig.send("tarnu.diag.resetCounters", nullptr), kResultOk);
  EXPECT_EQ(send("tarnu.diag.presetLoaded", "swirl-wash"), kResultOk);
  EXPECT_EQ(rig.send("tarnu.diag.presetLoaded", nullptr), kResultOk);
  EXPECT_TRUE(rig.peer.messages.empty());
  EXPECT_EQ(rig.state(), before);
}

TEST_F(ComponentMessages, RefusesResourceSlotsAndUnknownIds) {
  EXPECT_EQ(rig.send("tarnu.stageResourceSlot", nullptr), kResultFalse);
  EXPECT_EQ(rig.send("tarnu.noSuchMessage", nullptr), kResultFalse);
}

TEST_F(ComponentMessages, CcMapIsAdoptedOnlyWhenItParses) {
  EXPECT_EQ(send("tarnu.ccMap", "not a map"), kResultOk);
  EXPECT_FALSE(stateHas("\"ccMap\""));

  EXPECT_EQ(send("tarnu.ccMap", kMap), kResultOk);
  EXPECT_TRUE(stateHas("\"ccMap\":" + kMap)) << rig.state();

  // A broken map keeps the adopted one; so does a message without payload.
  EXPECT_EQ(send("tarnu.ccMap", "{\"bindings\":[{\"cc\":1,\"path\":5}]}"), kResultOk);
  EXPECT_EQ(rig.send("tarnu.ccMap", nullptr), kResultOk);
  EXPECT_TRUE(stateHas("\"ccMap\":" + kMap));

  // An empty map is a map: it replaces the bindings and is saved.
  EXPECT_EQ(send("tarnu.ccMap", "[]"), kResultOk);
  EXPECT_TRUE(stateHas("\"ccMap\":{\"version\":1,\"bindings\":[]}"));
}

TEST_F(ComponentMessages, PadOverridesArePublishedWhenTheyParse) {
  EXPECT_EQ(send("tarnu.padOverrides", "{\"snare\":{\"transpose\":3,\"muted\":1}}"), kResultOk);
  const std::string saved =
      "\"sampler\":{\"v\":1,\"pads\":{\"snare\":{\"transpose\":3,\"muted\":1}}}";
  EXPECT_TRUE(stateHas(saved)) << rig.state();

  EXPECT_EQ(send("tarnu.padOverrides", "{\"snare\":"), kResultOk);
  EXPECT_TRUE(stateHas(saved));

  // An empty map replaces the set, and an empty set is not saved.
  EXPECT_EQ(send("tarnu.padOverrides", "{}"), kResultOk);
  EXPECT_FALSE(stateHas("\"sampler\""));
}

TEST_F(ComponentMessages, StateSaveReportsPendingRealtimeDiagnosticsOnce) {
  ASSERT_TRUE(rig.start(48000, 256));
  rig.state();
  EXPECT_TRUE(rig.peer.withId("tarnu.runtimeDiagnostics").empty());

  // A block above the setup's maximum is refused on the audio thread and queued there.
  StereoBuffers big(512);
  EXPECT_EQ(rig.process(512, big.channels, 2, big.channels, 2), kResultFalse);
  EXPECT_TRUE(rig.peer.withId("tarnu.runtimeDiagnostics").empty());

  rig.state();
  auto reports = rig.peer.withId("tarnu.runtimeDiagnostics");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].json.find("\"lifecycle\":\"configured\""), std::string::npos);
  EXPECT_NE(reports[0].json.find("\"code\":\"runtime.process-failed\""), std::string::npos);
  EXPECT_NE(reports[0].json.find("\"detail\":\"audio callback\""), std::string::npos);

  rig.state();
  EXPECT_EQ(rig.peer.withId("tarnu.runtimeDiagnostics").size(), 1u);
}
