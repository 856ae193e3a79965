// Fuzzes the bridge: each input is one message delivered through
// tarnuDeliverDiagnosticBridgeMessage to a controller connected to a processor, as an outside probe
// or the page would send it, followed by a cadence tick; then the editor closes, which ends a
// download the message may have started, so no thread outlives its input. Nothing may crash, throw
// or trip a sanitizer.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "controller/diagnostic_bridge.h"
#include "controller/tarnu_controller.h"
#include "fuzz_plugin.h"
#include "host/host_application.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "processor/tarnu_processor.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

void discard(void*, const char*, size_t) {}

struct Plugin {
  tarnu::host::HostApplication host{"fuzz"};
  IPtr<IComponent> processor;
  IPtr<IEditController> controller;

  tarnu::BridgeHost* bridge() { return static_cast<tarnu::TarnuController*>(controller.get()); }

  Plugin() {
    processor = FUnknownPtr<IComponent>(owned(tarnu::TarnuProcessor::createInstance(nullptr)));
    controller =
        FUnknownPtr<IEditController>(owned(tarnu::TarnuController::createInstance(nullptr)));
    if (!processor || !controller || processor->initialize(&host) != kResultOk ||
        controller->initialize(&host) != kResultOk)
      std::abort();
    FUnknownPtr<IConnectionPoint> processorPoint(processor);
    FUnknownPtr<IConnectionPoint> controllerPoint(controller);
    if (!processorPoint || !controllerPoint) std::abort();
    processorPoint->connect(controllerPoint);
    controllerPoint->connect(processorPoint);
    if (tarnuInstallDiagnosticBridgeSink(controller, &discard, nullptr) != 1) std::abort();
  }
};

Plugin& plugin() {
  static Plugin* made = [] {
    fuzz_plugin::quietEnvironment();
    auto* p = new Plugin;
    // Ends a download a message may have started before the process goes.
    std::atexit([] {
      plugin().controller->terminate();
      plugin().processor->terminate();
    });
    return p;
  }();
  return *made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Plugin& p = plugin();
  tarnuDeliverDiagnosticBridgeMessage(p.controller, reinterpret_cast<const char*>(data), size);
  tarnuTickDiagnosticCadence(p.controller);
  p.bridge()->onEditorClosed();
  return 0;
}
