// The controller's life: construction, initialize with its parameters, unit and program list,
// host identity, the cadence clock, terminate and destruction.
#include "controller/tarnu_controller.h"

#include <cstring>

#include "pluginterfaces/vst/ivsthostapplication.h"

#include "controller/controller_ids.h"
#include "controller/host_identity.h"
#include "editor/cadence_clock.h"
#include "processor/tarnu_parameter.h"

namespace tarnu {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// An ASCII text widened into a String128.
void widen(const char* text, String128 out) {
  std::size_t i = 0;
  for (; text && text[i] && i < 127; ++i)
    out[i] = static_cast<TChar>(static_cast<unsigned char>(text[i]));
  out[i] = 0;
}

void cadenceTick(void* user) { static_cast<TarnuController*>(user)->tickCadence(); }

}  // namespace

TarnuController::TarnuController() = default;

TarnuController::~TarnuController() {
  // A host that skipped terminate must not leave the clock calling into a freed controller.
  stopCadenceClock();
}

FUnknown* TarnuController::createInstance(void* /*context*/) {
  return static_cast<IEditController*>(new TarnuController);
}

tresult PLUGIN_API TarnuController::initialize(FUnknown* context) try {
  const tresult base = EditControllerEx1::initialize(context);
  if (base != kResultOk) return base;

  captureHostIdentity(context);

  for (std::uint32_t i = 0; i < TARNU_PARAM_COUNT; ++i)
    parameters.addParameter(new TarnuParameter(TARNU_PARAMS[i]));

  String128 name;
  widen("Root", name);
  addUnit(new Unit(name, kRootUnitId, kNoParentUnitId, FACTORY_PRESET_LIST_ID));

  widen("Factory Presets", name);
  auto* list = new ProgramList(name, FACTORY_PRESET_LIST_ID, kRootUnitId);
  for (std::uint32_t i = 0; i < TARNU_FACTORY_PRESET_COUNT; ++i) {
    widen(TARNU_FACTORY_PRESETS[i].name, name);
    list->addProgram(name);
  }
  addProgramList(list);
  // A program change is a host action, not automation.
  Parameter* programChange = list->getParameter();
  programChange->getInfo().flags &= ~ParameterInfo::kCanAutomate;
  parameters.addParameter(programChange);

  refreshPresetState();
  emitLifecycle(DiagnosticLifecycleKind::Created, -1);
  startCadenceClock();
  return kResultOk;
} catch (...) {
  return kInternalError;
}

tresult PLUGIN_API TarnuController::terminate() try {
  emitLifecycle(DiagnosticLifecycleKind::Destroyed, -1);
  stopCadenceClock();
  bankControl.cancelHostedDownload();
  pendingRestartFlags = 0;
  return EditControllerEx1::terminate();
} catch (...) {
  return kInternalError;
}

void TarnuController::captureHostIdentity(FUnknown* context) {
  if (!context) return;
  void* obj = nullptr;
  if (context->queryInterface(IHostApplication::iid, &obj) != kResultOk || !obj) return;
  auto* app = static_cast<IHostApplication*>(obj);
  String128 name = {};
  if (app->getName(name) == kResultOk) {
    // Whole UTF-8 characters: later documents embed the name.
    hostNameToUtf8(reinterpret_cast<const char16_t*>(name), 128, hostFacts.hostName);
    hostFacts.validatorHost = static_cast<std::uint8_t>(classifyValidatorHost(hostFacts.hostName));
  }
  app->release();
}

void TarnuController::startCadenceClock() {
  if (cadenceClock) return;
  // The host context may offer its run loop.
  cadenceClock = startCadenceClockFor(getHostContext(), &cadenceTick, this, 1.0 / 30.0);
}

void TarnuController::stopCadenceClock() {
  if (!cadenceClock) return;
  tarnuStopCadenceClock(cadenceClock);
  cadenceClock = nullptr;
}

}  // namespace tarnu
