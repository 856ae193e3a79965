// Program changes and factory presets: the host calls in their order with the preset's values,
// the page reports, the dirty flag, and the echo rule for the page's own edits.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "controller/controller_ids.h"
#include "controller_rig.h"
#include "params/parameter_table.h"

namespace {

using namespace controller_test;
using tarnu::FACTORY_PRESET_LIST_ID;
using tarnu::host::HandlerCall;

// The host's program change, made as Ardour 7.3 to 8.6 make it, with the plug-in's process lock
// held: the controller takes the preset, answers the host nothing inside the call and asks it to
// re-read the values at the next tick.
TEST(ControllerPresets, EachProgramChangeAppliesItsPresetAndRestartsAtTheNextTick) {
  for (uint32 row = 0; row < 7; ++row) {
    SCOPED_TRACE(row);
    Rig rig;
    rig.open();
    rig.page.clear();
    rig.handler.holdProcessLock(true);
    ASSERT_EQ(rig.ctl->setParamNormalized(FACTORY_PRESET_LIST_ID, row / 6.0), kResultOk);
    rig.handler.holdProcessLock(false);
    EXPECT_TRUE(rig.handler.calls().empty());
    EXPECT_EQ(rig.handler.restartsUnderProcessLock(), 0);

    for (ParamID i = 0; i < 25; ++i)
      EXPECT_EQ(rig.ctl->getParamNormalized(i), TARNU_FACTORY_PRESETS[row].values[i]);
    EXPECT_STREQ(rig.ctl->currentPresetState().currentId, TARNU_FACTORY_PRESETS[row].id);
    EXPECT_STREQ(rig.ctl->currentPresetState().currentName, TARNU_FACTORY_PRESETS[row].name);

    // One preset report without a payload to the processor, 25 page reports in id order.
    const auto loaded = rig.peer.withId("tarnu.diag.presetLoaded");
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_FALSE(loaded[0].hasJson);
    const auto reports = rig.pageOf("tarnu.paramChanged");
    ASSERT_EQ(reports.size(), 25u);
    EXPECT_EQ(reports[0].rfind("{\"type\":\"tarnu.paramChanged\",\"path\":\"sync.bpm\"", 0), 0u);
    EXPECT_NE(reports[24].find("\"comp.makeup\""), std::string::npos);

    const auto& event = rig.newest();
    EXPECT_EQ(event.kind, tarnu::DiagnosticLifecycleKind::PresetLoaded);
    EXPECT_STREQ(field(event, "id")->text, TARNU_FACTORY_PRESETS[row].id);
    EXPECT_STREQ(field(event, "name")->text, TARNU_FACTORY_PRESETS[row].name);
    EXPECT_EQ(field(event, "index")->number, row);
    EXPECT_STREQ(field(event, "origin")->text, "factory");

    rig.ctl->tickCadence();
    rig.ctl->tickCadence();
    const auto& calls = rig.handler.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, HandlerCall::kRestartComponent);
    EXPECT_EQ(calls[0].flags, kParamValuesChanged);
  }
}

// A factory preset has no sound-pack id: its note to the processor carries no "json" attribute at
// all, since an empty binary attribute is a leak in the SDK's host attribute list.
TEST(ControllerPresets, FactoryPresetNoteCarriesNoBinaryAttribute) {
  Rig rig;
  rig.open();
  ASSERT_EQ(rig.ctl->setParamNormalized(FACTORY_PRESET_LIST_ID, 2 / 6.0), kResultOk);
  const auto loaded = rig.peer.withId("tarnu.diag.presetLoaded");
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_FALSE(loaded[0].hasJsonAttribute);
}

// Requests made between two ticks go out together; none are kept without a handler or after
// terminate.
TEST(ControllerPresets, RestartRequestsGatherUntilTheTick) {
  Rig rig;
  rig.open();
  rig.ctl->setParamNormalized(FACTORY_PRESET_LIST_ID, 0.5);
  rig.ctl->adoptCcMap(tarnu::CcMap{});
  EXPECT_EQ(rig.ctl->pendingRestarts(), kParamValuesChanged | kMidiCCAssignmentChanged);
  rig.ctl->tickCadence();
  ASSERT_EQ(rig.handler.calls().size(), 1u);
  EXPECT_EQ(rig.handler.calls()[0].flags, kParamValuesChanged | kMidiCCAssignmentChanged);

  rig.ctl->setComponentHandler(nullptr);
  rig.ctl->setParamNormalized(FACTORY_PRESET_LIST_ID, 0.0);
  EXPECT_EQ(rig.ctl->pendingRestarts(), 0);
  rig.ctl->setComponentHandler(&rig.handler);
  rig.ctl->setParamNormalized(FACTORY_PRESET_LIST_ID, 0.0);
  ASSERT_EQ(rig.ctl->terminate(), kResultOk);
  rig.initialized = false;
  EXPECT_EQ(rig.ctl->pendingRestarts(), 0);
}

TEST(ControllerPresets, ProgramValueSelectsByRoundingHalfAwayFromZero) {
  struct Case {
    double value;
    uint32 row;
    double stored;
  };
  const Case cases[] = {
      {0.75, 5, 0.75},  // 4.5 rounds away from zero
      {0.5, 3, 0.5},
      {1.0, 6, 1.0},
      {7.0, 6, 1.0},   // above 1 selects the last, stored clamped
      {-0.5, 0, 0.0},  // below 0: the first, matching the stored 0
      {std::numeric_limits<double>::infinity(), 6, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Rig rig;
    rig.open();
    ASSERT_EQ(rig.ctl->setParamNormalized(FACTORY_PRESET_LIST_ID, c.value), kResultOk);
    EXPECT_STREQ(rig.ctl->currentPresetState().currentName, TARNU_FACTORY_PRESETS[c.row].name);
    EXPECT_EQ(rig.ctl->getParamNormalized(FACTORY_PRESET_LIST_ID), c.stored);
  }
}

TEST(ControllerPresets, NaNAndUnknownIdsAreRefusedAndChangeNothing) {
  Rig rig;
  rig.open();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_NE(rig.ctl->setParamNormalized(FACTORY_PRESET_LIST_ID, nan), kResultOk);
  EXPECT_NE(rig.ctl->setParamNormalized(13, nan), kResultOk);
  EXPECT_EQ(rig.ctl->getParamNormalized(13), 0.5);
  EXPECT_EQ(rig.ctl->getParamNormalized(FACTORY_PRESET_LIST_ID), 0.0);
  EXPECT_EQ(rig.ctl->setParamNormalized(25, 0.5), kResultFalse);
  EXPECT_TRUE(rig.handler.calls().empty());
  EXPECT_TRUE(rig.pageOf("tarnu.paramChanged").empty());
  EXPECT_STREQ(rig.ctl->currentPresetState().currentId, "");
}

TEST(ControllerPresets, WithoutHandlerOrPeerThePresetStillApplies) {
  Rig rig;
  rig.open(false, false, true);
  rig.page.clear();
  ASSERT_EQ(rig.ctl->setParamNormalized(FACTORY_PRESET_LIST_ID, 1.0), kResultOk);
  EXPECT_EQ(rig.ctl->getParamNormalized(19), 1.0);  // "sat.on" in "Full Chain"
  EXPECT_EQ(rig.pageOf("tarnu.paramChanged").size(), 25u);
}

TEST(ControllerPresets, DirtyOnlyAfterAPresetAndAMovedParameter) {
  Rig rig;
  rig.open();
  rig.ctl->setParamNormalized(13, 0.9);
  EXPECT_FALSE(rig.ctl->presetDirty());  // no baseline yet

  rig.ctl->applyFactoryPreset(3);
  EXPECT_FALSE(rig.ctl->presetDirty());
  rig.ctl->setParamNormalized(13, 0.9);
  EXPECT_TRUE(rig.ctl->presetDirty());
  rig.ctl->setParamNormalized(13, TARNU_FACTORY_PRESETS[3].values[13]);
  EXPECT_FALSE(rig.ctl->presetDirty());

  rig.ctl->setParamNormalized(0, 0.9);
  rig.ctl->refreshPresetState();
  EXPECT_EQ(rig.ctl->currentPresetState().dirty, 1);
  EXPECT_EQ(rig.ctl->currentPresetState().factoryCount, 7u);
}

TEST(ControllerPresets, ApplyOutsideTheSevenDoesNothing) {
  Rig rig;
  rig.open();
  rig.ctl->applyFactoryPreset(7);
  EXPECT_TRUE(rig.handler.calls().empty());
  EXPECT_TRUE(rig.peer.withId("tarnu.diag.presetLoaded").empty());
}

TEST(ControllerPresets, HostSetsAreReportedToThePageWithPlainValues) {
  Rig rig;
  rig.open();
  rig.page.clear();
  ASSERT_EQ(rig.ctl->setParamNormalized(7, 0.5), kResultOk);  // "tone.high"
  ASSERT_EQ(rig.page.size(), 1u);
  EXPECT_EQ(
      rig.page[0],
      "{\"type\":\"tarnu.paramChanged\",\"path\":\"tone.high\",\"value\":10500,\"normalized\":0.5}");
  // The program change is no parameter report of its own, and the host hears no edit.
  EXPECT_TRUE(rig.handler.calls().empty());
}

}  // namespace
