// Fuzzes the processor's state road: setState with any bytes, then getState; a fresh processor
// restores what was saved and saves the very same bytes again, from the first save on.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_plugin.h"
#include "host/host_application.h"
#include "processor/tarnu_processor.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

tarnu::host::HostApplication& host() {
  static tarnu::host::HostApplication app("fuzz");
  return app;
}

IPtr<IComponent> makeProcessor() {
  IPtr<FUnknown> made = owned(tarnu::TarnuProcessor::createInstance(nullptr));
  IPtr<IComponent> component = FUnknownPtr<IComponent>(made);
  if (!component || component->initialize(&host()) != kResultOk) std::abort();
  return component;
}

// The saved state of `component`; aborts when it cannot save.
std::string saved(IComponent& component) {
  MemoryStream stream;
  if (component.getState(&stream) != kResultOk) std::abort();
  return fuzz_plugin::textOf(stream);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_plugin::quietEnvironment();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IPtr<IComponent> first = makeProcessor();
  if (first->setState(fuzz_plugin::streamOf(data, size)) != kResultOk) {
    first->terminate();
    return 0;
  }
  const std::string once = saved(*first);
  first->terminate();

  IPtr<IComponent> fresh = makeProcessor();
  if (fresh->setState(fuzz_plugin::streamOf(once.data(), once.size())) != kResultOk) std::abort();
  const std::string again = saved(*fresh);
  fresh->terminate();
  if (again != once) std::abort();
  return 0;
}
