// Bits of a diagnostic feed subscription and the exact feed names that select them.
#pragma once

#include <cstdint>
#include <string>

namespace tarnu {

enum DiagnosticFeed : std::uint32_t {
  kDiagnosticFeedHost = 1,
  kDiagnosticFeedTransport = 2,
  kDiagnosticFeedMidiIn = 4,
  kDiagnosticFeedMidiOut = 8,
  kDiagnosticFeedMeters = 16,
  kDiagnosticFeedScope = 32,
  kDiagnosticFeedLifecycle = 64,
  kDiagnosticFeedCounters = 128,
  kDiagnosticFeedParams = 256,
  kDiagnosticFeedPresets = 512,
  kDiagnosticFeedClock = 1024,
};

// The feed's bit for an exact, case-sensitive name; 0 for any other name.
std::uint32_t diagnosticFeedBit(const std::string& name);

}  // namespace tarnu
