// The audio-effect base: buses, arrangements, sample sizes, setup and interfaces.
#include "vst3/audio_effect.h"

#include <gtest/gtest.h>

#include "base/source/fstring.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

class Effect : public tarnu::vst3::AudioEffect {
 public:
  Effect() {
    addAudioInput(STR16("In"), SpeakerArr::kStereo);
    addAudioOutput(STR16("Out"), SpeakerArr::kStereo);
    addAudioOutput(STR16("Aux"), SpeakerArr::kMono, kAux, 0);
  }
  const ProcessSetup& setup() const { return processSetup; }
};

struct EffectTest : ::testing::Test {
  IPtr<Effect> effect = owned(new Effect());
};

TEST_F(EffectTest, BusesAreReportedThroughTheComponent) {
  EXPECT_EQ(effect->getBusCount(kAudio, kInput), 1);
  EXPECT_EQ(effect->getBusCount(kAudio, kOutput), 2);
  EXPECT_EQ(effect->getBusCount(kEvent, kInput), 0);
  BusInfo info{};
  ASSERT_EQ(effect->getBusInfo(kAudio, kOutput, 1, info), kResultTrue);
  EXPECT_EQ(info.channelCount, 1);
  EXPECT_EQ(info.busType, kAux);
  EXPECT_EQ(info.flags, 0u);
  ASSERT_EQ(effect->getBusInfo(kAudio, kInput, 0, info), kResultTrue);
  EXPECT_EQ(info.channelCount, 2);
  EXPECT_EQ(info.flags, static_cast<uint32>(BusInfo::kDefaultActive));
  EXPECT_EQ(effect->getAudioOutput(2), nullptr);
  EXPECT_EQ(effect->getAudioInput(-1), nullptr);
}

TEST_F(EffectTest, ArrangementsMustMatchTheBusCounts) {
  SpeakerArrangement in = SpeakerArr::kMono;
  SpeakerArrangement outs[2] = {SpeakerArr::kMono, SpeakerArr::kStereo};
  EXPECT_EQ(effect->setBusArrangements(&in, 1, outs, 1), kResultFalse);
  EXPECT_EQ(effect->setBusArrangements(&in, 0, outs, 2), kResultFalse);
  EXPECT_NE(effect->setBusArrangements(nullptr, 1, outs, 2), kResultTrue);

  ASSERT_EQ(effect->setBusArrangements(&in, 1, outs, 2), kResultTrue);
  SpeakerArrangement got = 0;
  ASSERT_EQ(effect->getBusArrangement(kInput, 0, got), kResultTrue);
  EXPECT_EQ(got, SpeakerArr::kMono);
  ASSERT_EQ(effect->getBusArrangement(kOutput, 1, got), kResultTrue);
  EXPECT_EQ(got, SpeakerArr::kStereo);
  EXPECT_EQ(effect->getBusArrangement(kOutput, 2, got), kInvalidArgument);
}

TEST_F(EffectTest, OnlyThirtyTwoBitSetupsAreStored) {
  EXPECT_EQ(effect->canProcessSampleSize(kSample32), kResultTrue);
  EXPECT_EQ(effect->canProcessSampleSize(kSample64), kResultFalse);

  ProcessSetup setup{kOffline, kSample64, 256, 96000.0};
  EXPECT_EQ(effect->setupProcessing(setup), kResultFalse);
  EXPECT_NE(effect->setup().sampleRate, 96000.0);

  setup.symbolicSampleSize = kSample32;
  ASSERT_EQ(effect->setupProcessing(setup), kResultOk);
  EXPECT_EQ(effect->setup().sampleRate, 96000.0);
  EXPECT_EQ(effect->setup().maxSamplesPerBlock, 256);
  EXPECT_EQ(effect->setup().processMode, kOffline);
  EXPECT_EQ(effect->getLatencySamples(), 0u);
  EXPECT_EQ(effect->getTailSamples(), 0u);
}

TEST_F(EffectTest, AnswersProcessorComponentAndConnectionInterfaces) {
  const TUID* iids[] = {&IAudioProcessor::iid.toTUID(), &IProcessContextRequirements::iid.toTUID(),
                        &IComponent::iid.toTUID(),      &IConnectionPoint::iid.toTUID(),
                        &IPluginBase::iid.toTUID(),     &FUnknown::iid.toTUID()};
  for (const TUID* iid : iids) {
    void* obj = nullptr;
    EXPECT_EQ(effect->queryInterface(*iid, &obj), kResultOk);
    ASSERT_NE(obj, nullptr);
    static_cast<FUnknown*>(obj)->release();
  }
  void* obj = nullptr;
  EXPECT_EQ(effect->queryInterface(IEditController::iid, &obj), kNoInterface);
  EXPECT_EQ(obj, nullptr);
}

}  // namespace
