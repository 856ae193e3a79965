// IMidiMapping: the host asks which parameter a MIDI controller drives.
#include "controller/cc_assignment.h"
#include "controller/tarnu_controller.h"

namespace tarnu {

using namespace Steinberg;

tresult PLUGIN_API TarnuController::getMidiControllerAssignment(
    int32 busIndex, int16 channel, Vst::CtrlNumber midiControllerNumber, Vst::ParamID& id) try {
  std::uint32_t param = 0;
  if (!ccAssignment(ccMap, busIndex, channel, midiControllerNumber, param)) return kResultFalse;
  id = param;
  return kResultTrue;
} catch (...) {
  return kResultFalse;
}

}  // namespace tarnu
