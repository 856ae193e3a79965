// Driving the test gain plug-in as a host: start-up, buses, sample-accurate parameter
// points, host edits from the controller, state, peer messages, programs, teardown.
#include "host/plugin_instance.h"

#include <gtest/gtest.h>

#include <vector>

#include "gain_ids.h"
#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/ivstmessage.h"

using namespace Steinberg;
using namespace Steinberg::Vst;
using tarnu::host::HandlerCall;

namespace {

struct GainHost : ::testing::Test {
  tarnu::host::HostApplication hostApp;
  tarnu::host::Module module;
  tarnu::host::PluginInstance plugin;

  static constexpr int32 kFrames = 8;
  std::vector<float> inL = std::vector<float>(kFrames, 1.0f);
  std::vector<float> inR = std::vector<float>(kFrames, -1.0f);
  std::vector<float> outL = std::vector<float>(kFrames, 9.0f);
  std::vector<float> outR = std::vector<float>(kFrames, 9.0f);

  void SetUp() override {
    ASSERT_TRUE(module.open(TARNU_TEST_GAIN_BUNDLE)) << module.error();
    ASSERT_TRUE(plugin.open(module, hostApp)) << plugin.error();
  }

  void start() {
    ASSERT_EQ(plugin.setBusArrangements(), kResultTrue);
    ASSERT_EQ(plugin.setupProcessing(48000.0, kFrames), kResultOk);
    ASSERT_EQ(plugin.setActive(true), kResultOk);
    ASSERT_EQ(plugin.setProcessing(true), kResultOk);
  }

  tresult block() {
    const float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    return plugin.process(in, 2, out, 2, kFrames);
  }
};

TEST_F(GainHost, StartsSeparateConnectedProcessorAndController) {
  EXPECT_TRUE(plugin.connected());
  EXPECT_NE(static_cast<FUnknown*>(plugin.component()),
            static_cast<FUnknown*>(plugin.controller()));
  EXPECT_EQ(plugin.controller()->getParameterCount(), 4);
  ParameterInfo info{};
  ASSERT_EQ(plugin.controller()->getParameterInfo(3, info), kResultOk);
  EXPECT_EQ(info.id, gain::kProgramListId);
  EXPECT_TRUE(info.flags & ParameterInfo::kIsProgramChange);
  // The component's state reached the controller at start-up.
  EXPECT_EQ(plugin.controller()->getParamNormalized(gain::kGainId), 1.0);
}

TEST_F(GainHost, OffersOneStereoBusEachWayAndRefusesOtherArrangements) {
  IComponent* component = plugin.component();
  ASSERT_EQ(component->getBusCount(kAudio, kInput), 1);
  ASSERT_EQ(component->getBusCount(kAudio, kOutput), 1);
  BusInfo info{};
  ASSERT_EQ(component->getBusInfo(kAudio, kOutput, 0, info), kResultTrue);
  char name[129] = {};
  UString(info.name, 128).toAscii(name, 128);
  EXPECT_STREQ(name, "Stereo Out");
  EXPECT_EQ(info.channelCount, 2);
  EXPECT_EQ(info.busType, kMain);

  EXPECT_EQ(plugin.setBusArrangements(SpeakerArr::kMono, SpeakerArr::kStereo), kResultFalse);
  EXPECT_EQ(plugin.setBusArrangements(SpeakerArr::kStereo, SpeakerArr::k51), kResultFalse);
  EXPECT_EQ(plugin.setBusArrangements(), kResultTrue);
  SpeakerArrangement arrangement = 0;
  ASSERT_EQ(plugin.processor()->getBusArrangement(kOutput, 0, arrangement), kResultTrue);
  EXPECT_EQ(arrangement, SpeakerArr::kStereo);
  EXPECT_EQ(plugin.setupProcessing(48000.0, 64, kRealtime, kSample64), kResultFalse);
}

TEST_F(GainHost, ParameterPointsTakeEffectAtTheirSampleOffset) {
  start();
  ASSERT_TRUE(plugin.queueParameterChange(gain::kGainId, 5, 0.25));
  ASSERT_TRUE(plugin.queueParameterChange(gain::kGainId, 2, 0.5));
  ASSERT_EQ(block(), kResultOk);
  EXPECT_EQ(outL, (std::vector<float>{1, 1, 0.5f, 0.5f, 0.5f, 0.25f, 0.25f, 0.25f}));
  EXPECT_EQ(outR[7], -0.25f);
  // Points are used once: the next block keeps the last value.
  ASSERT_EQ(block(), kResultOk);
  EXPECT_EQ(outL, std::vector<float>(kFrames, 0.25f));
}

TEST_F(GainHost, FlushBlockHandsPointsOverWithoutAudio) {
  start();
  ASSERT_TRUE(plugin.queueParameterChange(gain::kGainId, 0, 0.125));
  ASSERT_EQ(plugin.flush(), kResultOk);
  EXPECT_EQ(outL[0], 9.0f);  // untouched
  ASSERT_EQ(block(), kResultOk);
  EXPECT_EQ(outL, std::vector<float>(kFrames, 0.125f));
}

TEST_F(GainHost, ControllerEditsAreRecordedAndReachTheNextBlock) {
  start();
  // A program change makes the controller edit the gain through the host.
  ASSERT_EQ(plugin.controller()->setParamNormalized(gain::kProgramListId, 0.5), kResultOk);
  const std::vector<HandlerCall>& calls = plugin.handler().calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].kind, HandlerCall::kBeginEdit);
  EXPECT_EQ(calls[1].kind, HandlerCall::kPerformEdit);
  EXPECT_EQ(calls[1].id, gain::kGainId);
  EXPECT_EQ(calls[1].value, 0.5);
  EXPECT_EQ(calls[2].kind, HandlerCall::kEndEdit);
  EXPECT_EQ(calls[3].kind, HandlerCall::kRestartComponent);
  EXPECT_EQ(calls[3].flags, kParamValuesChanged);

  ASSERT_EQ(block(), kResultOk);
  EXPECT_EQ(outL, std::vector<float>(kFrames, 0.5f));
}

// The gain controller restarts from inside the program change, which Ardour 7.3 to 8.6 serve
// under the process lock they already hold there: the host counts it as a hang.
TEST_F(GainHost, ProgramFromThePresetMenuHoldsTheProcessLockAroundTheProgramChange) {
  start();
  EXPECT_FALSE(plugin.loadProgram(3));
  ASSERT_TRUE(plugin.loadProgram(1)) << plugin.error();
  EXPECT_EQ(plugin.handler().restartsUnderProcessLock(), 1);
  EXPECT_FALSE(plugin.handler().processLockHeld());
  EXPECT_EQ(plugin.hostValue(gain::kGainId), 0.5);
  ASSERT_EQ(block(), kResultOk);
  EXPECT_EQ(outL, std::vector<float>(kFrames, 0.5f));
}

// Ardour restores the program change on the controller first: edits the controller makes in
// answer reach the processor with the next block, after the restored state, and win.
TEST_F(GainHost, SessionRestoreSendsTheProgramChangeBeforeTheSavedValues) {
  start();
  ASSERT_TRUE(plugin.loadProgram(2));  // "Mute"
  ASSERT_EQ(block(), kResultOk);
  plugin.queueParameterChange(gain::kGainId, 0, 0.25);
  ASSERT_EQ(block(), kResultOk);
  tarnu::host::SavedSession saved;
  ASSERT_TRUE(plugin.saveSession(saved)) << plugin.error();
  EXPECT_EQ(saved.program, 2);
  ASSERT_EQ(saved.values.size(), 2u);  // "Gain" and "Ping"; not the read-only "Echo"
  EXPECT_EQ(saved.values[0], std::make_pair(ParamID(gain::kGainId), 0.25f));

  plugin.close();
  ASSERT_TRUE(plugin.open(module, hostApp)) << plugin.error();
  ASSERT_TRUE(plugin.restoreSession(saved)) << plugin.error();
  EXPECT_EQ(plugin.controller()->getParamNormalized(gain::kGainId), 0.25);
  start();
  ASSERT_EQ(block(), kResultOk);
  EXPECT_EQ(outL, std::vector<float>(kFrames, 0.0f));
}

TEST_F(GainHost, ComponentStateRoundTripsAndReachesTheController) {
  start();
  plugin.queueParameterChange(gain::kGainId, 0, 0.375);
  ASSERT_EQ(block(), kResultOk);
  std::vector<char> saved;
  ASSERT_TRUE(plugin.getComponentState(saved)) << plugin.error();
  ASSERT_EQ(saved.size(), static_cast<size_t>(gain::kStateSize));

  plugin.queueParameterChange(gain::kGainId, 0, 1.0);
  ASSERT_EQ(block(), kResultOk);
  ASSERT_TRUE(plugin.setComponentState(saved)) << plugin.error();
  EXPECT_EQ(plugin.controller()->getParamNormalized(gain::kGainId), 0.375);
  ASSERT_EQ(block(), kResultOk);
  EXPECT_EQ(outL, std::vector<float>(kFrames, 0.375f));

  // A damaged state is refused with a reason and changes nothing.
  std::vector<char> damaged = saved;
  damaged[0] = 'X';
  EXPECT_FALSE(plugin.setComponentState(damaged));
  EXPECT_NE(plugin.error().find("setState"), std::string::npos);
  EXPECT_FALSE(plugin.setComponentState({}));
  ASSERT_EQ(block(), kResultOk);
  EXPECT_EQ(outL[0], 0.375f);
}

TEST_F(GainHost, PeerMessagesTravelBetweenControllerAndProcessor) {
  // The controller pings the processor, whose pong sets the controller's Echo.
  ASSERT_EQ(plugin.controller()->setParamNormalized(gain::kPingId, 0.75), kResultOk);
  EXPECT_EQ(plugin.controller()->getParamNormalized(gain::kEchoId), 0.75);

  // A host-made message reaches the processor the same way.
  IPtr<IMessage> ping = plugin.createMessage(gain::kPingMessage);
  ASSERT_TRUE(ping);
  ping->getAttributes()->setFloat(gain::kValueAttr, 0.5);
  EXPECT_EQ(plugin.notifyProcessor(ping), kResultOk);
  EXPECT_EQ(plugin.controller()->getParamNormalized(gain::kEchoId), 0.5);
}

TEST_F(GainHost, ListsProgramsThroughUnitInfo) {
  const std::vector<tarnu::host::ProgramListEntry> lists = plugin.programLists();
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].id, gain::kProgramListId);
  EXPECT_EQ(lists[0].name, "Gains");
  EXPECT_EQ(lists[0].programs, (std::vector<std::string>{"Unity", "Half", "Mute"}));
}

TEST_F(GainHost, ClosesWhileProcessingAndOpensAgain) {
  start();
  plugin.close();
  EXPECT_FALSE(plugin.isOpen());
  EXPECT_EQ(plugin.flush(), kNotInitialized);
  module.close();
  ASSERT_TRUE(module.open(TARNU_TEST_GAIN_BUNDLE)) << module.error();
  ASSERT_TRUE(plugin.open(module, hostApp)) << plugin.error();
  start();
  ASSERT_EQ(block(), kResultOk);
  EXPECT_EQ(outL, inL);
}

TEST_F(GainHost, KeepsRunningWhenTheModuleClosesFirst) {
  start();
  module.close();
  ASSERT_EQ(block(), kResultOk);
  EXPECT_EQ(outL, inL);
  plugin.close();  // unloads the library now
}

TEST(HostApplication, GivesItsNameAndMessageObjects) {
  tarnu::host::HostApplication host;
  String128 name = {};
  ASSERT_EQ(host.getName(name), kResultOk);
  char ascii[129] = {};
  UString(name, 128).toAscii(ascii, 128);
  EXPECT_STREQ(ascii, "Brisquelle Host");
  host.setName("pluginval 1.0");
  ASSERT_EQ(host.getName(name), kResultOk);
  UString(name, 128).toAscii(ascii, 128);
  EXPECT_STREQ(ascii, "pluginval 1.0");

  TUID messageIid;
  IMessage::iid.toTUID(messageIid);
  void* obj = nullptr;
  ASSERT_EQ(host.createInstance(messageIid, messageIid, &obj), kResultTrue);
  IPtr<IMessage> message = owned(static_cast<IMessage*>(obj));
  message->setMessageID("tarnu.x");
  EXPECT_STREQ(message->getMessageID(), "tarnu.x");
  ASSERT_NE(message->getAttributes(), nullptr);
  const char bytes[3] = {'a', 0, 'b'};
  ASSERT_EQ(message->getAttributes()->setBinary("json", bytes, 3), kResultOk);
  const void* back = nullptr;
  uint32 size = 0;
  ASSERT_EQ(message->getAttributes()->getBinary("json", back, size), kResultOk);
  EXPECT_EQ(size, 3u);

  TUID other;
  IComponent::iid.toTUID(other);
  EXPECT_EQ(host.createInstance(other, other, &obj), kNoInterface);
  EXPECT_EQ(obj, nullptr);
}

}  // namespace
