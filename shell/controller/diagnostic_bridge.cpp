// The diagnostic-bridge functions: each confirms it was given this plug-in's controller, holds
// a reference to it for the call, and goes through the same bridge the web view uses.
#include "controller/diagnostic_bridge.h"

#include "base/source/fobject.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include "controller/tarnu_controller.h"

using namespace Steinberg;

namespace {

constexpr std::int32_t kBridgeAbiVersion = 2;

// The controller behind `object` with one reference taken, or null. Both the SDK's class name
// and the C++ type must agree: another module's class of the same name is a different type.
IPtr<tarnu::TarnuController> controllerOf(FUnknown* object) {
  if (!object) return nullptr;
  Vst::IEditController* edit = nullptr;
  if (object->queryInterface(Vst::IEditController::iid, reinterpret_cast<void**>(&edit)) !=
          kResultOk ||
      !edit)
    return nullptr;
  edit->release();  // `object` keeps it alive; only the answer was wanted
  FObject* base = nullptr;
  if (object->queryInterface(FObject::iid, reinterpret_cast<void**>(&base)) != kResultOk || !base)
    return nullptr;
  IPtr<FObject> held = owned(base);
  if (!base->isTypeOf("TarnuController", false)) return nullptr;
  return dynamic_cast<tarnu::TarnuController*>(base);
}

}  // namespace

extern "C" {

std::int32_t tarnuDiagnosticBridgeAbiVersion() { return kBridgeAbiVersion; }

std::int32_t tarnuInstallDiagnosticBridgeSink(FUnknown* object, TarnuDiagnosticBridgeSink sink,
                                              void* context) try {
  IPtr<tarnu::TarnuController> controller = controllerOf(object);
  if (!controller) return 0;
  if (!sink) {
    controller->setBridgeSink(nullptr);
    return 1;
  }
  controller->setBridgeSink(
      [sink, context](const std::string& text) { sink(context, text.data(), text.size()); });
  return 1;
} catch (...) {
  return 0;
}

std::int32_t tarnuDeliverDiagnosticBridgeMessage(FUnknown* object, const char* data,
                                                 std::size_t size) try {
  if (!data) return 0;
  IPtr<tarnu::TarnuController> controller = controllerOf(object);
  if (!controller) return 0;
  controller->handleBridgeMessage(data, size);
  return 1;
} catch (...) {
  return 0;
}

std::int32_t tarnuTickDiagnosticCadence(FUnknown* object) try {
  IPtr<tarnu::TarnuController> controller = controllerOf(object);
  if (!controller) return 0;
  controller->tickCadence();
  return 1;
} catch (...) {
  return 0;
}

}  // extern "C"
