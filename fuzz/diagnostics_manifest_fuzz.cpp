// Fuzzes the scan of the editor bundle's manifest for its build facts, and the identity object
// written from whatever facts it yields.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "diagnostics/hello_blocks.h"
#include "diagnostics/ui_bundle_facts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const tarnu::UiBundleFacts facts = tarnu::uiBundleFactsFromManifest(text);
  // Every fact is terminated and never longer than its capacity allows.
  if (std::strlen(facts.buildTime) > 62 || std::strlen(facts.sourceRevision) > 62 ||
      std::strlen(facts.sha256) > 78)
    __builtin_trap();
  // Odd capacities: the buffer is exactly as large as claimed.
  for (std::size_t capacity = 0; capacity < 4; ++capacity) {
    char* buffer = new char[capacity == 0 ? 1 : capacity];
    tarnu::uiManifestString(text, "buildTime", buffer, capacity);
    delete[] buffer;
  }
  std::string out;
  tarnu::writeDiagnosticIdentityJson(out, tarnu::DiagnosticTarget::Vst3, facts);
  return 0;
}
