// Fuzzes the processor's state road: setState with any bytes, then getState; a fresh processor
// restores what was saved, and from the second save on the round trip is a fixed point. (The first
// turn may still change a text: the writer escapes control bytes as \u00XX and the reader reads
// every \u escape as "?".)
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

  std::string previous = once;
  for (int turn = 0; turn < 2; ++turn) {
    IPtr<IComponent> fresh = makeProcessor();
    if (fresh->setState(fuzz_plugin::streamOf(previous.data(), previous.size())) != kResultOk) std::abort();
    const std::string again = saved(*fresh);
    fresh->terminate();
    if (turn == 1 && again != previous) std::abort();
    previous = again;
  }
  return 0;
}
