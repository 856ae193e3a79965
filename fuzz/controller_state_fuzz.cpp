// Fuzzes the controller's setState with any bytes. What it saves, it restores, and restoring and
// saving again gives the same bytes, from the first save on.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "controller/tarnu_controller.h"
#include "fuzz_plugin.h"
#include "host/host_application.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

IEditController* controller() {
  static tarnu::host::HostApplication host("fuzz");
  static IEditController* made = [] {
    fuzz_plugin::quietEnvironment();
    IPtr<FUnknown> object = owned(tarnu::TarnuController::createInstance(nullptr));
    IEditController* edit = FUnknownPtr<IEditController>(object).take();
    if (!edit || edit->initialize(&host) != kResultOk) std::abort();
    return edit;
  }();
  return made;
}

std::string saved(IEditController& edit) {
  MemoryStream stream;
  if (edit.getState(&stream) != kResultOk) std::abort();
  return fuzz_plugin::textOf(stream);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IEditController& edit = *controller();
  if (edit.setState(fuzz_plugin::streamOf(data, size)) != kResultOk) return 0;
  const std::string once = saved(edit);
  if (edit.setState(fuzz_plugin::streamOf(once.data(), once.size())) != kResultOk) std::abort();
  if (saved(edit) != once) std::abort();
  // The processor's half of a session goes the same way: the controller reads it too.
  edit.setComponentState(fuzz_plugin::streamOf(data, size));
  return 0;
}
