// Test gain controller: a program change edits the gain through the host's handler,
// a ping parameter sends a peer message, the processor's pong lands in "Echo".
#include "gain_controller.h"

#include <cmath>
#include <cstring>

#include "base/source/fstring.h"
#include "gain_ids.h"
#include "gain_wire.h"
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstmessage.h"

namespace gain {

using namespace Steinberg;
using namespace Steinberg::Vst;

FUnknown* GainController::createInstance(void*) {
  return static_cast<IEditController*>(new GainController());
}

tresult PLUGIN_API GainController::initialize(FUnknown* context) {
  const tresult result = EditControllerEx1::initialize(context);
  if (result != kResultOk) return result;
  parameters.addParameter(STR16("Gain"), nullptr, 0, 1.0, ParameterInfo::kCanAutomate, kGainId);
  parameters.addParameter(STR16("Ping"), nullptr, 0, 0.0, ParameterInfo::kNoFlags, kPingId);
  parameters.addParameter(STR16("Echo"), nullptr, 0, 0.0, ParameterInfo::kIsReadOnly, kEchoId);
  addUnit(new Unit(STR16("Root"), kRootUnitId, kNoParentUnitId, kProgramListId));
  auto* list = new ProgramList(STR16("Gains"), kProgramListId, kRootUnitId);
  list->addProgram(STR16("Unity"));
  list->addProgram(STR16("Half"));
  list->addProgram(STR16("Mute"));
  addProgramList(list);
  if (Parameter* change = list->getParameter()) parameters.addParameter(change);
  return kResultOk;
}

tresult PLUGIN_API GainController::setComponentState(IBStream* state) {
  if (!state) return kInvalidArgument;
  char bytes[kStateSize];
  if (!readStateBlock(*state, bytes)) return kResultFalse;
  double value = 0;
  std::memcpy(&value, bytes + 4, 8);
  return EditController::setParamNormalized(kGainId, value);
}

tresult PLUGIN_API GainController::setParamNormalized(ParamID id, ParamValue value) {
  const tresult result = EditControllerEx1::setParamNormalized(id, value);
  if (result != kResultOk) return result;
  if (id == kPingId) {
    if (IPtr<IMessage> message = owned(allocateMessage())) {
      message->setMessageID(kPingMessage);
      message->getAttributes()->setFloat(kValueAttr, value);
      sendMessage(message);
    }
  } else if (id == kProgramListId) {
    const int index = static_cast<int>(std::lround(value * (kProgramCount - 1)));
    const double programGain = kProgramGains[index < 0                ? 0
                                             : index >= kProgramCount ? kProgramCount - 1
                                                                      : index];
    beginEdit(kGainId);
    EditController::setParamNormalized(kGainId, programGain);
    performEdit(kGainId, programGain);
    endEdit(kGainId);
    if (componentHandler) componentHandler->restartComponent(kParamValuesChanged);
  }
  return kResultOk;
}

tresult PLUGIN_API GainController::notify(IMessage* message) {
  if (!isMessage(message, kPongMessage)) return EditControllerEx1::notify(message);
  double value = 0;
  if (messageValue(message, value)) EditController::setParamNormalized(kEchoId, value);
  return kResultOk;
}

}  // namespace gain
