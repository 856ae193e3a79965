// The runtime health report ("tarnu-runtime-health/v1"): status, counters, every held runtime
// diagnostic entry and the first error.
#pragma once

#include <cstdint>
#include <string>

#include "diagnostics/runtime_diagnostic.h"

namespace tarnu {

// Integers (counters, sequences, maxBlockFrames) are plain decimal; the sample rate is a
// shortest-form double, null when not finite. Null texts are written "unknown".
std::string writeRuntimeHealthJson(const tarnu_runtime_diagnostic_ring& ring, const char* moduleId,
                                   const char* version, double sampleRate,
                                   std::int32_t maxBlockFrames, bool failed);

}  // namespace tarnu
