// Names under which documents write runtime diagnostic codes, severities and phases.
#pragma once

#include <cstdint>

namespace tarnu {

// Each lookup tests its range first; outside the table it gives the fallback name.
const char* runtimeDiagnosticCodeName(std::uint32_t code);          // fallback "runtime.unknown"
const char* runtimeDiagnosticSeverityName(std::uint32_t severity);  // fallback "error"
const char* runtimeDiagnosticPhaseName(std::uint32_t phase);        // fallback "process"

}  // namespace tarnu
