// Constant name tables for runtime diagnostic codes, severities and phases.
#include "diagnostics/runtime_diagnostic_names.h"

#include <cstddef>

namespace tarnu {

namespace {

// Turns numeric diagnostic codes, severities and phases into the names used in documents. The
// three public functions share one lookup, which indexes a table by value and uses the given
// fallback outside it, so a raw number from an entry needs no check beforehand. Position is
// meaning in these tables: a new code needs its name at the index equal to its value. Codes 0 and
// 26 both read "runtime.unknown".
constexpr const char* RUNTIME_DIAGNOSTIC_CODE_NAMES[] = {
    "runtime.unknown",  // 0 is not a code
    "runtime.kernel-create-failed",
    "runtime.rate-adapter-init-failed",
    "runtime.unsupported-processing-configuration",
    "runtime.process-failed",
    "runtime.suspicious-silence",
    "preset.bank-mismatch",
    "preset.processor-apply-failed",
    "state.decode-failed",
    "state.restore-failed",
    "editor.bundle-identity-mismatch",
    "editor.bridge-timeout",
    "install.artifact-stale",
    "install.duplicate-scan-candidate",
    "runtime.invalid-configuration",
    "runtime.engine-unavailable",
    "build.dependency-missing",
    "build.artifact-missing",
    "host.validator-missing",
    "runtime.realtime-violation",
    "runtime.nonfinite-audio",
    "runtime.callback-missing",
    "runtime.event-rejected",
    "runtime.host-connection-failed",
    "runtime.closed",
    "runtime.diagnostics-overflow",
    "runtime.unknown",
    "bank.missing",
    "bank.hash-mismatch",
};

// Ordered from mildest to gravest, matching RuntimeDiagnosticSeverity.
constexpr const char* RUNTIME_DIAGNOSTIC_SEVERITY_NAMES[] = {"info", "warning", "error", "fatal"};

constexpr const char* RUNTIME_DIAGNOSTIC_PHASE_NAMES[] = {
    "build",    "package", "install", "scan",  "load",   "configure",
    "activate", "process", "preset",  "state", "editor", "shutdown",
};

// N comes from the table itself, so the range test follows when a table grows.
template <std::size_t N>
const char* lookup(const char* const (&table)[N], std::uint32_t value, const char* fallback) {
  return value < N ? table[value] : fallback;
}

}  // namespace

const char* runtimeDiagnosticCodeName(std::uint32_t code) {
  return lookup(RUNTIME_DIAGNOSTIC_CODE_NAMES, code, "runtime.unknown");
}

const char* runtimeDiagnosticSeverityName(std::uint32_t severity) {
  // A severity of 4 or more reads "error", in line with the health report, which treats such
  // values as at least an error.
  return lookup(RUNTIME_DIAGNOSTIC_SEVERITY_NAMES, severity, "error");
}

const char* runtimeDiagnosticPhaseName(std::uint32_t phase) {
  // The table ends at 11, so phase 12 reads "process".
  return lookup(RUNTIME_DIAGNOSTIC_PHASE_NAMES, phase, "process");
}

}  // namespace tarnu
