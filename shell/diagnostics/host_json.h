// Host documents: the full host object, the delta between two records, the lifecycle kind that
// names the change, and the "tarnu.hostChanged" bridge message.
#pragma once

#include <cstdint>
#include <string>

#include "diagnostics/host_facts.h"

namespace tarnu {

void writeDiagnosticHostJson(std::string& out, const HostFacts& facts);

// Only the members whose value changed, with the current values; false and nothing appended
// when nothing changed.
bool writeDiagnosticHostDeltaJson(std::string& out, const HostFacts& previous,
                                  const HostFacts& current);

// Name of the lifecycle kind that best describes the change; null when nothing classified
// changed.
const char* diagnosticHostChangeKind(const HostFacts& previous, const HostFacts& current);

// False and nothing appended when the delta is empty.
bool writeDiagnosticHostChangedJson(std::string& out, const HostFacts& previous,
                                    const HostFacts& current, std::uint32_t seq, double timeMs);

}  // namespace tarnu
