// Buses, arrangements, sample sizes, setup limits, latency and the facts the processor reports.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "component_rig.h"
#include "diagnostics/host_facts.h"

using namespace component_test;

namespace {

class ComponentConfig : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rig.open()) << rig.error; }

  tarnu::HostFacts lastHostFacts() {
    auto sent = rig.peer.withId("tarnu.diag.hostFacts");
    tarnu::HostFacts facts;
    if (sent.empty()) {
      ADD_FAILURE() << "no host facts sent";
      return facts;
    }
    EXPECT_EQ(sent.back().json.size(), 1312u);
    EXPECT_TRUE(tarnu::decodeHostFacts(sent.back().json.data(), sent.back().json.size(), facts));
    return facts;
  }

  ProcessorRig rig;
};

}  // namespace

TEST_F(ComponentConfig, OffersOneStereoBusEachWayAndNoEventBus) {
  EXPECT_EQ(rig.component->getBusCount(kAudio, kInput), 1);
  EXPECT_EQ(rig.component->getBusCount(kAudio, kOutput), 1);
  EXPECT_EQ(rig.component->getBusCount(kEvent, kInput), 0);
  EXPECT_EQ(rig.component->getBusCount(kEvent, kOutput), 0);
  BusInfo info{};
  ASSERT_EQ(rig.component->getBusInfo(kAudio, kInput, 0, info), kResultOk);
  EXPECT_EQ(info.channelCount, 2);
  EXPECT_EQ(info.busType, kMain);
  EXPECT_TRUE(info.flags & BusInfo::kDefaultActive);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(info.name)), u"Stereo In");
  ASSERT_EQ(rig.component->getBusInfo(kAudio, kOutput, 0, info), kResultOk);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(info.name)), u"Stereo Out");
}

TEST_F(ComponentConfig, AcceptsOnlyOneStereoInputAndOneStereoOutput) {
  SpeakerArrangement stereo = SpeakerArr::kStereo, mono = SpeakerArr::kMono;
  SpeakerArrangement two[2] = {SpeakerArr::kStereo, SpeakerArr::kStereo};
  EXPECT_EQ(rig.audio->setBusArrangements(&mono, 1, &stereo, 1), kResultFalse);
  EXPECT_EQ(rig.audio->setBusArrangements(&stereo, 1, two, 2), kResultFalse);
  EXPECT_EQ(rig.audio->setBusArrangements(nullptr, 1, &stereo, 1), kResultFalse);
  EXPECT_EQ(rig.audio->setBusArrangements(&stereo, 1, &mono, 1), kResultFalse);
  EXPECT_TRUE(rig.peer.withId("tarnu.diag.hostFacts").empty());
  EXPECT_EQ(rig.audio->setBusArrangements(&stereo, 1, &stereo, 1), kResultOk);
  EXPECT_EQ(rig.peer.withId("tarnu.diag.hostFacts").size(), 1u);
}

TEST_F(ComponentConfig, ProcessesOnly32BitSamples) {
  EXPECT_EQ(rig.audio->canProcessSampleSize(kSample32), kResultTrue);
  EXPECT_EQ(rig.audio->canProcessSampleSize(kSample64), kResultFalse);
  EXPECT_NE(rig.setup(48000, 512, kRealtime, kSample64), kResultOk);
  ASSERT_EQ(rig.setup(48000, 512), kResultOk);
  StereoBuffers buffers(64);
  EXPECT_EQ(rig.process(64, buffers.channels, 2, buffers.channels, 2, kSample64), kResultFalse);
}

TEST_F(ComponentConfig, SetupAcceptsRatesAndBlocksWithinTheLimitsOnly) {
  struct Case {
    double rate;
    int32 block;
    bool accepted;
  };
  const Case cases[] = {
      {48000, 1, true},     {48000, 16384, true},    {4000000, 512, true},  {8000, 4096, true},
      {44100.5, 512, true}, {48000, 0, false},       {48000, 16385, false}, {0, 512, false},
      {-44100, 512, false}, {4000000.5, 512, false}, {750, 16384, false},   {0.000001, 1, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rig.setup(c.rate, c.block) == kResultOk, c.accepted) << c.rate << " Hz, " << c.block;
}

TEST_F(ComponentConfig, ReportsTheConverterLatency) {
  struct Case {
    double rate;
    uint32 latency;
  };
  for (const Case& c : {Case{48000, 0}, Case{44100, 35}, Case{96000, 56}, Case{4000000, 1683}}) {
    ASSERT_EQ(rig.setup(c.rate, 512), kResultOk) << c.rate;
    EXPECT_EQ(rig.audio->getLatencySamples(), c.latency) << c.rate;
    EXPECT_EQ(lastHostFacts().latencySamples, int32(c.latency)) << c.rate;
  }
}

TEST_F(ComponentConfig, SetupSendsHostFactsOfTheConfiguration) {
  rig.activateBuses();
  SpeakerArrangement stereo = SpeakerArr::kStereo;
  ASSERT_EQ(rig.audio->setBusArrangements(&stereo, 1, &stereo, 1), kResultOk);
  ASSERT_EQ(rig.setup(44100, 512, kOffline), kResultOk);
  tarnu::HostFacts facts = lastHostFacts();
  EXPECT_EQ(facts.sampleRate, 44100.0);
  EXPECT_EQ(facts.maxBlockFrames, 512);
  EXPECT_EQ(facts.processMode, 1);
  EXPECT_EQ(facts.sampleSize, 32);
  EXPECT_EQ(facts.latencySamples, 35);
  EXPECT_EQ(facts.internalSampleRate, 48000.0);
  // An echo's tail never ends by itself.
  EXPECT_EQ(facts.tailKind, uint8(tarnu::HostTailKind::Infinite));
  EXPECT_EQ(rig.audio->getTailSamples(), kInfiniteTail);
  ASSERT_EQ(facts.busCount, 2u);
  EXPECT_STREQ(facts.buses[0].id, "in0");
  EXPECT_EQ(facts.buses[0].isInput, 1);
  EXPECT_STREQ(facts.buses[1].id, "out0");
  EXPECT_EQ(facts.buses[1].isInput, 0);
  for (const auto& bus : {facts.buses[0], facts.buses[1]}) {
    EXPECT_EQ(bus.channels, 2);
    EXPECT_EQ(bus.active, 1);
    EXPECT_STREQ(bus.layout, "stereo");
  }
  EXPECT_EQ(facts.hostName[0], '\0');
}

TEST_F(ComponentConfig, FailedSetupReportsFailedHealthAndActivationFailsAgain) {
  EXPECT_EQ(rig.setup(48000, 16385), kResultFalse);
  auto reports = rig.peer.withId("tarnu.runtimeDiagnostics");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].json.find("\"lifecycle\":\"failed\""), std::string::npos);
  EXPECT_NE(reports[0].json.find("runtime.invalid-configuration"), std::string::npos);
  EXPECT_TRUE(rig.peer.withId("tarnu.diag.hostFacts").empty());

  EXPECT_EQ(rig.component->setActive(true), kResultFalse);
  EXPECT_EQ(rig.peer.withId("tarnu.runtimeDiagnostics").size(), 2u);
  EXPECT_TRUE(rig.peer.withId("tarnu.diag.hostFacts").empty());
  EXPECT_EQ(rig.audio->setProcessing(true), kResultFalse);

  EXPECT_EQ(rig.component->setActive(false), kResultOk);
  EXPECT_EQ(rig.peer.withId("tarnu.diag.hostFacts").size(), 1u);
}

TEST_F(ComponentConfig, EveryAcceptedConfigurationCallSendsHostFacts) {
  ASSERT_TRUE(rig.start(48000, 256));
  // Arrangement, setup and activation.
  EXPECT_EQ(rig.peer.withId("tarnu.diag.hostFacts").size(), 3u);
  EXPECT_EQ(rig.component->setActive(false), kResultOk);
  EXPECT_EQ(rig.peer.withId("tarnu.diag.hostFacts").size(), 4u);
}

// The kernel's table holds 32 instances for the whole process; only active processors hold one.
TEST(ComponentInstances, OnlyActiveProcessorsHoldAKernelInstance) {
  constexpr int kOpen = 40;
  std::vector<std::unique_ptr<ProcessorRig>> rigs;
  for (int i = 0; i < kOpen; ++i) {
    rigs.push_back(std::make_unique<ProcessorRig>());
    ASSERT_TRUE(rigs.back()->open()) << rigs.back()->error;
    SpeakerArrangement in = SpeakerArr::kStereo, out = SpeakerArr::kStereo;
    rigs.back()->activateBuses();
    ASSERT_EQ(rigs.back()->audio->setBusArrangements(&in, 1, &out, 1), kResultOk);
    ASSERT_EQ(rigs.back()->setup(48000, 256), kResultOk) << i;
  }
  // Each of the 40 set-up processors can be activated, one after another.
  for (auto& rig : rigs) {
    ASSERT_EQ(rig->component->setActive(true), kResultOk);
    ASSERT_EQ(rig->component->setActive(false), kResultOk);
  }
  for (int i = 0; i < 32; ++i)
    ASSERT_EQ(rigs[size_t(i)]->component->setActive(true), kResultOk) << i;
  ProcessorRig& extra = *rigs[32];
  EXPECT_EQ(extra.component->setActive(true), kResultFalse);
  EXPECT_EQ(extra.audio->setProcessing(true), kResultFalse);
  // One deactivation gives its instance back for the next activation.
  ASSERT_EQ(rigs[0]->component->setActive(false), kResultOk);
  ASSERT_EQ(extra.component->setActive(true), kResultOk);
  EXPECT_EQ(extra.audio->setProcessing(true), kResultOk);
  StereoBuffers buffers(256, 0.25f);
  EXPECT_EQ(extra.process(256, buffers.channels, 2, buffers.channels, 2), kResultOk);
}
