// The class factory: registration, class information in all three formats, creation.
#include "vst3/plugin_factory.h"

#include <gtest/gtest.h>

#include <string>

#include "base/source/fobject.h"
#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

using namespace Steinberg;

namespace {

int gAlive = 0;

class Thing : public FObject {
 public:
  Thing() { ++gAlive; }
  ~Thing() override { --gAlive; }
  static FUnknown* create(void*) { return static_cast<FObject*>(new Thing()); }
};

FUnknown* createNothing(void*) { return nullptr; }

const FUID kThingUid(0x11111111, 0x22222222, 0x33333333, 0x44444444);
const FUID kOtherUid(0x55555555, 0x66666666, 0x77777777, 0x88888888);

tarnu::vst3::ClassEntry thingEntry() {
  tarnu::vst3::ClassEntry entry;
  entry.cid = kThingUid;
  entry.category = kVstAudioEffectClass;
  entry.name = "Thing";
  entry.classFlags = Vst::kDistributable;
  entry.subCategories = "Fx";
  entry.version = "0.0.0";
  entry.sdkVersion = kVstVersionString;
  entry.create = &Thing::create;
  return entry;
}

std::string ascii(const char16* text, int32 size) {
  char out[256] = {};
  UString(const_cast<char16*>(text), size).toAscii(out, 255);
  return out;
}

struct FactoryTest : ::testing::Test {
  tarnu::vst3::PluginFactory* factory = new tarnu::vst3::PluginFactory(
      {"Tarnu Audio", "https://tarnu.example", "hi@tarnu.example", PFactoryInfo::kUnicode});
  void SetUp() override { ASSERT_TRUE(factory->registerClass(thingEntry())); }
  void TearDown() override { factory->release(); }
};

TEST_F(FactoryTest, RefusesDuplicateIdsAndMissingCreateFunctions) {
  EXPECT_FALSE(factory->registerClass(thingEntry()));
  tarnu::vst3::ClassEntry noCreate = thingEntry();
  noCreate.cid = kOtherUid;
  noCreate.create = nullptr;
  EXPECT_FALSE(factory->registerClass(noCreate));
  EXPECT_EQ(factory->countClasses(), 1);
}

TEST_F(FactoryTest, ReportsFactoryAndClassInformation) {
  PFactoryInfo info;
  ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
  EXPECT_STREQ(info.vendor, "Tarnu Audio");
  EXPECT_STREQ(info.url, "https://tarnu.example");
  EXPECT_STREQ(info.email, "hi@tarnu.example");
  EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);

  PClassInfo one;
  ASSERT_EQ(factory->getClassInfo(0, &one), kResultOk);
  EXPECT_EQ(FUID::fromTUID(one.cid), kThingUid);
  EXPECT_EQ(one.cardinality, PClassInfo::kManyInstances);
  EXPECT_STREQ(one.category, "Audio Module Class");
  EXPECT_STREQ(one.name, "Thing");

  PClassInfo2 two;
  ASSERT_EQ(factory->getClassInfo2(0, &two), kResultOk);
  EXPECT_EQ(two.classFlags, static_cast<uint32>(Vst::kDistributable));
  EXPECT_STREQ(two.subCategories, "Fx");
  EXPECT_STREQ(two.vendor, "");
  EXPECT_STREQ(two.version, "0.0.0");
  EXPECT_STREQ(two.sdkVersion, "VST 3.8.1");

  PClassInfoW w;
  ASSERT_EQ(factory->getClassInfoUnicode(0, &w), kResultOk);
  EXPECT_EQ(ascii(w.name, PClassInfo::kNameSize), "Thing");
  EXPECT_EQ(ascii(w.sdkVersion, PClassInfoW::kVersionSize), "VST 3.8.1");
  EXPECT_EQ(ascii(w.version, PClassInfoW::kVersionSize), "0.0.0");
  EXPECT_STREQ(w.subCategories, "Fx");
  EXPECT_EQ(w.classFlags, static_cast<uint32>(Vst::kDistributable));
}

TEST_F(FactoryTest, OutOfRangeIndexOrNullInfoIsAnError) {
  PClassInfo one;
  PClassInfo2 two;
  PClassInfoW w;
  for (int32 index : {-1, 1}) {
    EXPECT_EQ(factory->getClassInfo(index, &one), kInvalidArgument);
    EXPECT_EQ(factory->getClassInfo2(index, &two), kInvalidArgument);
    EXPECT_EQ(factory->getClassInfoUnicode(index, &w), kInvalidArgument);
  }
  EXPECT_EQ(factory->getClassInfo(0, nullptr), kInvalidArgument);
  EXPECT_EQ(factory->getFactoryInfo(nullptr), kInvalidArgument);
}

TEST_F(FactoryTest, OverlongTextsAreCutAndTerminated) {
  tarnu::vst3::ClassEntry entry = thingEntry();
  entry.cid = kOtherUid;
  entry.name = std::string(200, 'n');
  entry.subCategories = std::string(300, 's');
  ASSERT_TRUE(factory->registerClass(entry));
  PClassInfo2 two;
  ASSERT_EQ(factory->getClassInfo2(1, &two), kResultOk);
  EXPECT_EQ(std::string(two.name), std::string(PClassInfo::kNameSize - 1, 'n'));
  EXPECT_EQ(std::string(two.subCategories), std::string(PClassInfo2::kSubCategoriesSize - 1, 's'));
  PClassInfoW w;
  ASSERT_EQ(factory->getClassInfoUnicode(1, &w), kResultOk);
  EXPECT_EQ(w.name[PClassInfo::kNameSize - 1], 0);
}

TEST_F(FactoryTest, CreateInstanceHandsOverTheOnlyReference) {
  void* obj = nullptr;
  ASSERT_EQ(factory->createInstance(kThingUid.toTUID(), FUnknown::iid.toTUID(), &obj), kResultOk);
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(gAlive, 1);
  EXPECT_EQ(static_cast<FUnknown*>(obj)->release(), 0u);
  EXPECT_EQ(gAlive, 0);
}

TEST_F(FactoryTest, CreateInstanceFailuresLeaveNothingBehind) {
  void* obj = reinterpret_cast<void*>(1);
  // The object lacks the interface: it is destroyed again.
  EXPECT_EQ(factory->createInstance(kThingUid.toTUID(), Vst::IAudioProcessor::iid.toTUID(), &obj),
            kNoInterface);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(gAlive, 0);
  EXPECT_EQ(factory->createInstance(kOtherUid.toTUID(), FUnknown::iid.toTUID(), &obj),
            kResultFalse);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(factory->createInstance(kThingUid.toTUID(), FUnknown::iid.toTUID(), nullptr),
            kInvalidArgument);

  tarnu::vst3::ClassEntry failing = thingEntry();
  failing.cid = kOtherUid;
  failing.create = &createNothing;
  ASSERT_TRUE(factory->registerClass(failing));
  EXPECT_EQ(factory->createInstance(kOtherUid.toTUID(), FUnknown::iid.toTUID(), &obj),
            kOutOfMemory);
  EXPECT_EQ(obj, nullptr);
}

TEST_F(FactoryTest, AnswersAllThreeFactoryInterfaces) {
  for (const FUID* iid :
       {&IPluginFactory::iid, &IPluginFactory2::iid, &IPluginFactory3::iid, &FUnknown::iid}) {
    void* obj = nullptr;
    ASSERT_EQ(factory->queryInterface(iid->toTUID(), &obj), kResultOk);
    EXPECT_EQ(obj, static_cast<IPluginFactory3*>(factory));
    factory->release();
  }
  void* obj = nullptr;
  EXPECT_EQ(factory->queryInterface(Vst::IComponent::iid.toTUID(), &obj), kNoInterface);
}

int gRegistrations = 0;
void registerThing(tarnu::vst3::PluginFactory& factory) {
  ++gRegistrations;
  factory.registerClass(thingEntry());
}

TEST(SharedFactory, IsBuiltOnceAndRebuiltAfterItsLastRelease) {
  const tarnu::vst3::FactoryInfo info{"Tarnu Audio", "", "", PFactoryInfo::kUnicode};
  IPluginFactory* first = tarnu::vst3::sharedFactory(info, &registerThing);
  IPluginFactory* second = tarnu::vst3::sharedFactory(info, &registerThing);
  EXPECT_EQ(first, second);
  EXPECT_EQ(gRegistrations, 1);
  EXPECT_EQ(first->countClasses(), 1);
  EXPECT_EQ(second->release(), 1u);
  EXPECT_EQ(first->release(), 0u);

  IPluginFactory* third = tarnu::vst3::sharedFactory(info, &registerThing);
  EXPECT_EQ(gRegistrations, 2);
  EXPECT_EQ(third->countClasses(), 1);
  EXPECT_EQ(third->release(), 0u);
}

}  // namespace
