// The built bundle through a host that plays Ardour's orders: a factory preset chosen from the
// host's menu with the process lock held, a session restored with the program change first, and
// a preset chosen on the page. The processor takes each preset from the program change itself.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fake_run_loop.h"
#include "host/module.h"
#include "host/plugin_instance.h"
#include "params/parameter_conversion.h"
#include "params/parameter_table.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using tarnu::host::HandlerCall;

constexpr ParamID kProgramChange = 0x3F010001;
constexpr ParamID kToneHigh = 7;
constexpr uint32 kDottedPong = 1, kFullChain = 6;
constexpr int32 kFrames = 300;

std::string text(const std::vector<char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The plain value the saved processor state holds for `path`, NaN when it holds none.
double savedValue(const std::string& state, const std::string& path) {
  const std::size_t at = state.find("\"" + path + "\":");
  return at == std::string::npos ? NAN : std::strtod(state.c_str() + at + path.size() + 3, nullptr);
}

// One instance of the bundle on a host whose run loop fires its timers when the test says.
struct Session {
  platform_test::RunLoopHost host;
  tarnu::host::PluginInstance instance;
  std::vector<float> inL = std::vector<float>(kFrames), inR = std::vector<float>(kFrames);
  std::vector<float> outL = std::vector<float>(kFrames), outR = std::vector<float>(kFrames);

  explicit Session(tarnu::host::Module& module) {
    // An impulse each way, so the echo's settings shape what comes out.
    inL[0] = 1.0f;
    inR[3] = 0.5f;
    EXPECT_TRUE(instance.open(module, host)) << instance.error();
  }
  void start() {
    ASSERT_EQ(instance.setBusArrangements(), kResultOk);
    ASSERT_EQ(instance.setupProcessing(48000, kFrames), kResultOk);
    ASSERT_EQ(instance.setActive(true), kResultOk);
    ASSERT_EQ(instance.setProcessing(true), kResultOk);
  }
  // One block; its output is kept in outL and outR.
  void block() {
    const float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    ASSERT_EQ(instance.process(in, 2, out, 2, kFrames), kResultOk);
  }
  // The controller's cadence clock, as the host's main loop runs it.
  void tick() { host.runLoop.fireAll(); }
  std::string state() {
    std::vector<char> bytes;
    EXPECT_TRUE(instance.getComponentState(bytes)) << instance.error();
    return text(bytes);
  }
};

class BundleSession : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(module.open(TARNU_BUNDLE_PATH)) << module.error(); }
  tarnu::host::Module module;
};

TEST_F(BundleSession, PresetFromTheHostsMenuNeverRestartsInsideTheHeldLock) {
  Session s(module);
  s.start();
  ASSERT_TRUE(s.instance.loadProgram(kFullChain)) << s.instance.error();
  EXPECT_EQ(s.instance.handler().restartsUnderProcessLock(), 0);
  EXPECT_TRUE(s.instance.handler().calls().empty());

  // The processor applies the preset from the program change alone.
  s.block();
  const std::string state = s.state();
  EXPECT_EQ(savedValue(state, "verb.on"), 1) << state;
  EXPECT_EQ(savedValue(state, "comp.threshold"), -20) << state;

  // At the next tick the host re-reads the controller, which holds the preset too.
  EXPECT_EQ(s.instance.hostValue(19), 0.0);  // "sat.on"
  s.tick();
  const auto& calls = s.instance.handler().calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, HandlerCall::kRestartComponent);
  EXPECT_EQ(calls[0].flags, kParamValuesChanged);
  EXPECT_EQ(s.instance.hostValue(19), 1.0);
}

// The program change as a point inside the block: the kernel hears exactly what it hears when the
// host sends the preset's 25 values as points at the same offset.
TEST_F(BundleSession, ProgramChangePointAppliesThePresetAtItsOffset) {
  Session byProgram(module), byValues(module), untouched(module);
  for (Session* s : {&byProgram, &byValues, &untouched}) s->start();
  byProgram.instance.queueParameterChange(kProgramChange, 200, kDottedPong / 6.0);
  for (ParamID i = 0; i < TARNU_PARAM_COUNT; ++i)
    byValues.instance.queueParameterChange(i, 200, TARNU_FACTORY_PRESETS[kDottedPong].values[i]);
  bool differs = false;  // from the untouched instance's, once the echoes come back
  for (int b = 0; b < 200; ++b) {
    SCOPED_TRACE(b);
    for (Session* s : {&byProgram, &byValues, &untouched}) s->block();
    ASSERT_EQ(byProgram.outL, byValues.outL);
    ASSERT_EQ(byProgram.outR, byValues.outR);
    differs = differs || byProgram.outL != untouched.outL;
  }
  EXPECT_TRUE(differs);
  EXPECT_EQ(byProgram.state(), byValues.state());
}

// Ardour saves the last preset with the session and, on reopening, sends its program change to
// the controller before it restores the values and states: the user's later setting must win.
TEST_F(BundleSession, ReopenedSessionKeepsTheSettingMadeAfterThePreset) {
  tarnu::host::SavedSession saved;
  const double toneHigh = tarnu_param_normalize(TARNU_PARAMS[kToneHigh], 8000);
  {
    Session first(module);
    first.start();
    ASSERT_TRUE(first.instance.loadProgram(kDottedPong));
    first.block();
    first.tick();
    first.block();
    first.instance.queueParameterChange(kToneHigh, 0, toneHigh);
    first.block();
    ASSERT_TRUE(first.instance.saveSession(saved)) << first.instance.error();
  }
  EXPECT_EQ(saved.program, static_cast<int32>(kDottedPong));
  EXPECT_EQ(savedValue(text(saved.componentState), "tone.high"), 8000);

  Session reopened(module);
  ASSERT_TRUE(reopened.instance.restoreSession(saved)) << reopened.instance.error();
  EXPECT_EQ(reopened.instance.controller()->getParamNormalized(kToneHigh), toneHigh);
  reopened.start();
  for (int b = 0; b < 4; ++b) {
    reopened.block();
    reopened.tick();
  }
  EXPECT_EQ(reopened.instance.handler().restartsUnderProcessLock(), 0);
  // The host saves float values, so what it sends back is 8000 to float precision.
  const std::string state = reopened.state();
  EXPECT_NEAR(savedValue(state, "tone.high"), 8000, 1e-3) << state;
  EXPECT_EQ(savedValue(state, "sync.left"), 7) << state;
  EXPECT_NEAR(reopened.instance.controller()->getParamNormalized(kToneHigh), toneHigh, 1e-7);

  tarnu::host::SavedSession again;
  ASSERT_TRUE(reopened.instance.saveSession(again));
  EXPECT_NEAR(savedValue(text(again.componentState), "tone.high"), 8000, 1e-3);
}

// A preset chosen on the page: one gesture on the program change, which the host records and
// hands to the processor.
TEST_F(BundleSession, PresetChosenOnThePageIsOneGestureTheProcessorApplies) {
  Session s(module);
  s.start();
  void* library = dlopen(module.binaryPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  using DeliverFn = std::int32_t (*)(FUnknown*, const char*, std::size_t);
  auto deliver = reinterpret_cast<DeliverFn>(dlsym(library, "tarnuDeliverDiagnosticBridgeMessage"));
  ASSERT_NE(deliver, nullptr);
  const std::string message = R"({"type":"tarnu.loadFactoryPreset","id":"full-chain"})";
  EXPECT_EQ(deliver(s.instance.controller(), message.data(), message.size()), 1);
  dlclose(library);

  const auto& calls = s.instance.handler().calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].kind, HandlerCall::kBeginEdit);
  EXPECT_EQ(calls[1].kind, HandlerCall::kPerformEdit);
  EXPECT_EQ(calls[1].value, 1.0);
  EXPECT_EQ(calls[2].kind, HandlerCall::kEndEdit);
  for (const HandlerCall& call : calls) EXPECT_EQ(call.id, kProgramChange);
  s.block();
  EXPECT_EQ(savedValue(s.state(), "sat.on"), 1);
}

}  // namespace
