// Ids and message names shared by the test gain plug-in's processor and controller.
#pragma once

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/vst/vsttypes.h"

namespace gain {

static const Steinberg::FUID kProcessorUid(0x7A3E1C01, 0x44B2490F, 0x9D0C51A7, 0x2E6B8F10);
static const Steinberg::FUID kControllerUid(0x7A3E1C02, 0x44B2490F, 0x9D0C51A7, 0x2E6B8F10);

enum : Steinberg::Vst::ParamID {
  kGainId = 0,  // linear gain, normalized 0..1 is the factor
  kPingId = 1,  // setting it sends the value to the processor as a ping
  kEchoId = 2,  // read-only: the value the processor's pong carried back
  kProgramListId = 100,
};

// Gain of each program of the "Gains" list.
constexpr double kProgramGains[] = {1.0, 0.5, 0.0};
constexpr int kProgramCount = 3;

constexpr const char* kPingMessage = "test.ping";
constexpr const char* kPongMessage = "test.pong";
constexpr const char* kValueAttr = "value";

// Component state: this tag then the gain and the last ping value as doubles.
constexpr char kStateTag[4] = {'T', 'G', 'N', '1'};
constexpr Steinberg::int32 kStateSize = 4 + 8 + 8;

}  // namespace gain
