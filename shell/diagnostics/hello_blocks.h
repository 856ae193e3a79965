// The diagnostic members of the "tarnu.hello" message: identity, host, capabilities and
// preset state.
#pragma once

#include <cstdint>
#include <string>

#include "diagnostics/host_facts.h"
#include "diagnostics/preset_facts.h"
#include "diagnostics/ui_bundle_facts.h"

namespace tarnu {

enum class DiagnosticTarget : std::uint8_t {
  Vst3 = 0,
  Clap = 1,
  Au = 2,
  Standalone = 3,
  Offline = 4
};

// The identity object; "ui" only when at least one of the bundle facts is not empty. The facts
// are read once per process by the caller (readUiBundleFacts) and passed in.
void writeDiagnosticIdentityJson(std::string& out, DiagnosticTarget target,
                                 const UiBundleFacts& ui);

void writeDiagnosticCapabilitiesJson(std::string& out);

// Appends to an object the caller has opened with at least one member (so every member here
// begins with a comma): "identity", "host" (only when the sample rate is above 0),
// "diagnostics" and "presetState". The caller closes the object.
void appendDiagnosticHelloBlocks(std::string& out, DiagnosticTarget target, const HostFacts& host,
                                 const PresetStateFacts& presetState, const UiBundleFacts& ui);

}  // namespace tarnu
