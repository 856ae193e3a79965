// What the host lists after initialize: 25 parameters from the table, the program-change
// parameter, the unit "Root" and the program list "Factory Presets".
#include <gtest/gtest.h>

#include <string>

#include "controller/controller_ids.h"
#include "controller_rig.h"
#include "pluginterfaces/base/ustring.h"

namespace {

using namespace controller_test;

// toAscii may fill 128 bytes; the 129th stays zero, so the result is terminated even for a full
// String128. The cast is needed because UString wraps a writable buffer, though it is only read
// here.
std::string ascii(const TChar* text) {
  char out[129] = {};
  UString(const_cast<TChar*>(text), 128).toAscii(out, 128);
  return out;
}

TEST(ControllerParameters, ListsTheTableThenTheProgramChange) {
  Rig rig;
  rig.open();
  ASSERT_EQ(rig.ctl->getParameterCount(), 26);

  struct Row {
    const char* title;
    const char* units;
    double defaultNormalized;
  };
  // Defaults are normalized over each range. Tempo runs from 40 to 240, so 0.4 stands for 120 BPM;
  // Left spans 13, so 0.3846... is 5/13. They are compared exactly, which is why the long
  // fractions are written out in full.
  const Row rows[25] = {
      {"Tempo", "BPM", 0.4},
      {"Left", "", 0.38461538461538464},
      {"Right", "", 0.8461538461538461},
      {"Feedback", "", 0.5},
      {"Bounce", "", 1},
      {"Seed", "", 0.5},
      {"Low Cut", "Hz", 0.10101010101010101},
      {"High Cut", "Hz", 0.2631578947368421},
      {"Rate", "Hz", 0.04402515723270441},
      {"Depth", "", 0.2},
      {"Width", "", 1},
      {"Bloom", "", 0.15},
      {"Dry", "", 1},
      {"Wet", "", 0.5},
      {"Duck", "", 0},
      {"Output", "", 0.9},
      {"Sync", "", 0},
      {"Reverb", "", 0},
      {"Amount", "", 0.35},
      {"Saturate", "", 0},
      {"Drive", "", 0.3},
      {"Compress", "", 0},
      {"Threshold", "dB", 0.6},
      {"Ratio", "", 0.15789473684210525},
      {"Makeup", "dB", 0.25},
  };
  for (int32 i = 0; i < 25; ++i) {
    SCOPED_TRACE(i);
    ParameterInfo info{};
    ASSERT_EQ(rig.ctl->getParameterInfo(i, info), kResultOk);
    // Index and id agree for these 25, so a table row can serve as a ParamID.
    EXPECT_EQ(info.id, static_cast<ParamID>(i));
    EXPECT_EQ(ascii(info.title), rows[i].title);
    EXPECT_EQ(ascii(info.shortTitle), rows[i].title);
    EXPECT_EQ(ascii(info.units), rows[i].units);
    // Even a stepped parameter such as Left is shown to the host as continuous; its rounding
    // happens in the conversion to plain values below.
    EXPECT_EQ(info.stepCount, 0);
    EXPECT_EQ(info.defaultNormalizedValue, rows[i].defaultNormalized);
    EXPECT_EQ(info.unitId, 0);
    EXPECT_EQ(info.flags, ParameterInfo::kCanAutomate);
    EXPECT_EQ(rig.ctl->getParamNormalized(info.id), rows[i].defaultNormalized);
  }
  // Plain ranges as the host converts them.
  EXPECT_EQ(rig.ctl->normalizedParamToPlain(0, 0.0), 40);
  EXPECT_EQ(rig.ctl->normalizedParamToPlain(0, 1.0), 240);
  EXPECT_EQ(rig.ctl->normalizedParamToPlain(22, 0.0), -60);
  EXPECT_EQ(rig.ctl->normalizedParamToPlain(1, 0.5), 7);  // stepped: 6.5 rounds up

  ParameterInfo program{};
  // Here index and id differ: the program change sits at index 25 but answers to
  // FACTORY_PRESET_LIST_ID.
  ASSERT_EQ(rig.ctl->getParameterInfo(25, program), kResultOk);
  EXPECT_EQ(program.id, tarnu::FACTORY_PRESET_LIST_ID);
  EXPECT_EQ(ascii(program.title), "Factory Presets");
  // Seven presets make six steps. Preset n therefore sits at n / 6, and 5.0 / 6.0 gives index 5.
  EXPECT_EQ(program.stepCount, 6);
  EXPECT_EQ(program.unitId, 0);
  EXPECT_EQ(program.flags, ParameterInfo::kIsList | ParameterInfo::kIsProgramChange);
  String128 text = {};
  ASSERT_EQ(rig.ctl->getParamStringByValue(tarnu::FACTORY_PRESET_LIST_ID, 5.0 / 6.0, text),
            kResultOk);
  EXPECT_EQ(ascii(text), "Ducked Slap");
}

TEST(ControllerParameters, RootUnitOwnsTheFactoryPresetList) {
  Rig rig;
  rig.open();
  IUnitInfo* units = nullptr;
  // A successful query adds a reference, which the release at the end gives back.
  ASSERT_EQ(rig.ctl->queryInterface(IUnitInfo::iid, reinterpret_cast<void**>(&units)), kResultOk);
  ASSERT_EQ(units->getUnitCount(), 1);
  UnitInfo unit{};
  ASSERT_EQ(units->getUnitInfo(0, unit), kResultOk);
  EXPECT_EQ(unit.id, 0);
  EXPECT_EQ(unit.parentUnitId, -1);
  EXPECT_EQ(ascii(unit.name), "Root");
  // The list has the same number as the program-change parameter; the cast is there because
  // ParamID is unsigned and ProgramListID signed.
  EXPECT_EQ(unit.programListId, static_cast<ProgramListID>(tarnu::FACTORY_PRESET_LIST_ID));

  ASSERT_EQ(units->getProgramListCount(), 1);
  ProgramListInfo list{};
  ASSERT_EQ(units->getProgramListInfo(0, list), kResultOk);
  EXPECT_EQ(list.id, static_cast<ProgramListID>(tarnu::FACTORY_PRESET_LIST_ID));
  EXPECT_EQ(ascii(list.name), "Factory Presets");
  ASSERT_EQ(list.programCount, 7);
  const char* names[7] = {"Vocal Bounce", "Dotted Pong", "Three Over Four", "Near And Far",
                          "Swirl Wash",   "Ducked Slap", "Full Chain"};
  for (int32 i = 0; i < 7; ++i) {
    String128 name = {};
    ASSERT_EQ(units->getProgramName(list.id, i, name), kResultOk);
    EXPECT_EQ(ascii(name), names[i]);
  }
  units->release();
}

TEST(ControllerParameters, AnswersItsClassAndInterfaces) {
  Rig rig;
  // No open here: the class names and interfaces are answered before initialize.
  EXPECT_STREQ(rig.ctl->isA(), "TarnuController");
  EXPECT_TRUE(rig.ctl->isA("TarnuController"));
  EXPECT_FALSE(rig.ctl->isA("EditController"));
  // With true the question goes up through the base classes; with false only the class itself
  // counts.
  for (const char* base : {"EditControllerEx1", "EditController", "ComponentBase", "FObject"}) {
    EXPECT_TRUE(rig.ctl->isTypeOf(base, true)) << base;
    EXPECT_FALSE(rig.ctl->isTypeOf(base, false)) << base;
  }
  IMidiMapping* midi = nullptr;
  ASSERT_EQ(rig.ctl->queryInterface(IMidiMapping::iid, reinterpret_cast<void**>(&midi)), kResultOk);
  midi->release();
}

TEST(ControllerParameters, SecondInitializeFailsAndTerminateLetsItBuildAgain) {
  Rig rig;
  rig.open();
  // The refused call must not add a second set of parameters: the count stays 26. terminate clears
  // the list and stops the cadence clock, after which initialize can build the one and start the
  // other anew.
  EXPECT_EQ(rig.ctl->initialize(static_cast<IHostApplication*>(&rig.host)), kResultFalse);
  EXPECT_EQ(rig.ctl->getParameterCount(), 26);
  EXPECT_EQ(rig.ctl->terminate(), kResultOk);
  EXPECT_EQ(rig.ctl->getParameterCount(), 0);
  EXPECT_FALSE(rig.ctl->isCadenceClockRunning());
  ASSERT_EQ(rig.ctl->initialize(static_cast<IHostApplication*>(&rig.host)), kResultOk);
  EXPECT_EQ(rig.ctl->getParameterCount(), 26);
  EXPECT_TRUE(rig.ctl->isCadenceClockRunning());
}

}  // namespace
