// Fuzzes the readers of the raw records that cross from processor to controller (host facts,
// transport facts) and the health report written from an arbitrary diagnostic list copy.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "diagnostics/host_facts.h"
#include "diagnostics/host_json.h"
#include "diagnostics/runtime_health.h"
#include "diagnostics/transport_fact.h"
#include "diagnostics/transport_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string out;

  tarnu::HostFacts facts;
  const tarnu::HostFacts empty;
  if (tarnu::decodeHostFacts(data, size, facts)) {
    if (facts.busCount > tarnu::HostFacts::kMaxBuses) __builtin_trap();
    tarnu::writeDiagnosticHostJson(out, facts);
    tarnu::writeDiagnosticHostChangedJson(out, empty, facts, 1, 0);
    tarnu::diagnosticHostChangeKind(facts, empty);
    // A mended record survives a second trip unchanged.
    std::uint8_t raw[tarnu::kHostFactsRecordBytes];
    tarnu::encodeHostFacts(facts, raw);
    tarnu::HostFacts again;
    std::uint8_t twice[tarnu::kHostFactsRecordBytes];
    if (!tarnu::decodeHostFacts(raw, sizeof raw, again)) __builtin_trap();
    tarnu::encodeHostFacts(again, twice);
    if (std::memcmp(raw, twice, sizeof raw) != 0) __builtin_trap();
  }

  tarnu::TransportFact fact;
  if (tarnu::decodeTransportFact(data, size, fact)) tarnu::writeDiagnosticTransportJson(out, fact);

  // Any bytes as a list copy: counts above 32 and unterminated texts must stay in bounds.
  tarnu_runtime_diagnostic_ring ring;
  std::memset(&ring, 0, sizeof ring);
  std::memcpy(&ring, data, size < sizeof ring ? size : sizeof ring);
  double rate = 0;
  if (size >= sizeof rate) std::memcpy(&rate, data, sizeof rate);
  out = tarnu::writeRuntimeHealthJson(ring, nullptr, "0.0.0", rate, -1, size % 2 == 0);
  return 0;
}
