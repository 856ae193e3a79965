// The "tarnu.lifecycle" bridge messages: one event object, a run of events, and the replay of a
// whole log.
#pragma once

#include <cstdint>
#include <string>

#include "diagnostics/lifecycle_log.h"

namespace tarnu {

void writeDiagnosticLifecycleEventJson(std::string& out, const DiagnosticLifecycleEvent& event);

// The first min(n, 256) events in memory order; "dropped" only when not 0. False and nothing
// appended for a null pointer or n = 0.
bool writeDiagnosticLifecycleJson(std::string& out, const DiagnosticLifecycleEvent* events,
                                  std::uint32_t n, std::uint32_t dropped);

// Every held event, oldest first, with the log's dropped count. False and nothing appended when
// the log is empty.
bool writeDiagnosticLifecycleReplayJson(std::string& out, const DiagnosticLifecycleLog& log);

}  // namespace tarnu
