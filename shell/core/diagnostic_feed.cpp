// Feed-name table for diagnostic subscriptions.
#include "core/diagnostic_feed.h"

namespace tarnu {

namespace {

struct FeedName {
  const char* name;
  std::uint32_t bit;
};

constexpr FeedName DIAGNOSTIC_FEEDS[] = {
    {"host", kDiagnosticFeedHost},           {"transport", kDiagnosticFeedTransport},
    {"midiIn", kDiagnosticFeedMidiIn},       {"midiOut", kDiagnosticFeedMidiOut},
    {"meters", kDiagnosticFeedMeters},       {"scope", kDiagnosticFeedScope},
    {"lifecycle", kDiagnosticFeedLifecycle}, {"counters", kDiagnosticFeedCounters},
    {"params", kDiagnosticFeedParams},       {"presets", kDiagnosticFeedPresets},
    {"clock", kDiagnosticFeedClock},
};

}  // namespace

std::uint32_t diagnosticFeedBit(const std::string& name) {
  for (const FeedName& feed : DIAGNOSTIC_FEEDS)
    if (name == feed.name) return feed.bit;
  return 0;
}

}  // namespace tarnu
