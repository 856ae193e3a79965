// Per-pad sampler overrides: each of 15 fields present or absent, keyed by pad id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnu {

// Bit n of `mask` marks field n present, in declaration order.
struct SamplerPadOverride {
  std::string padId;  // at most 160 bytes when read from a document
  uint32_t mask = 0;
  double transpose = 0;
  double fineTune = 0;
  double gain = 1;
  double pan = 0;
  double start = 0;
  double end = 1;
  double attack = 0;
  double release = 0.025;
  double filterHz = 20000;
  double resonance = 0.7;
  double reverse = 0;
  double muted = 0;
  double chokeGroup = 0;
  double roundRobinGroup = 0;
  double velocitySensitivity = 1;
};

constexpr uint32_t kPadOverrideFieldCount = 15;
constexpr size_t kMaxPadOverrides = 256;
constexpr size_t kMaxPadIdBytes = 160;

// The set in document order. The reader keeps it at 256 entries with unique ids; the list itself
// does not.
struct SamplerPadOverrides {
  std::vector<SamplerPadOverride> entries;
};

// Appends the pad-override map: {"<padId>":{<present fields>},...}, leaving out empty ids and
// masks.
void writeSamplerPadOverridesJson(std::string& text, const SamplerPadOverrides& set);

// True when the range holds exactly one pad-override map with whitespace around it at most; the set
// is then replaced by what was read. On failure the set is left exactly as it was.
bool parseSamplerPadOverridesJson(const void* data, size_t length, SamplerPadOverrides& set);

}  // namespace tarnu
