// A sound bank loaded and verified in memory: identity, chosen instrument, presets, zones and one
// mono sample arena. The engine receives it as an immutable shared copy.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tarnu {

enum ZoneTrigger : uint32_t {
  kZoneTriggerAttack = 0,
  kZoneTriggerRelease = 1,
  kZoneTriggerLegato = 2
};

// A loop or play field that the zone did not give.
constexpr uint32_t kZoneFieldUnset = 0xFFFFFFFFu;

struct StagedPositioning {
  std::string id;
  std::string name;
  std::string kind;  // "instruments" or "kits"
};

struct StagedPreset {
  std::string id;
  std::string name;
  std::string instrument;
  std::vector<std::pair<std::string, double>> params;
};

// Counts are frames of the zone's asset, which are samples of the arena.
struct StagedZone {
  std::string id;
  uint32_t assetOffset = 0;
  uint32_t assetFrames = 0;
  uint32_t loopStartFrame = kZoneFieldUnset;
  uint32_t loopEndFrame = kZoneFieldUnset;
  uint32_t loopCrossfadeFrames = kZoneFieldUnset;
  uint32_t playOffset = 0;
  uint32_t playFrames = 0;
  double sampleRate = 48000.0;
  uint32_t lowKey = 0;
  uint32_t highKey = 127;
  uint32_t rootKey = 60;
  uint32_t keyTracking = 1;
  uint32_t lowVelocity = 0;
  uint32_t highVelocity = 127;
  double gain = 1.0;
  double pan = 0.0;
  double fineTuneCents = 0.0;
  uint32_t roundRobinGroup = 0;
  uint32_t chokeGroup = 0;
  uint32_t trigger = kZoneTriggerAttack;
  uint32_t loopEnabled = 0;
  uint32_t loopStart = 0;      // from playOffset
  uint32_t loopEnd = 0;        // exclusive, from playOffset
  uint32_t loopCrossfade = 0;  // 0 when none or longer than the loop
  double attackSeconds = 0.001;
  double releaseSeconds = 0.05;
  uint32_t reverse = 0;
  double filterCutoffHz = 0.0;
  double filterResonance = 0.0;
};

struct StagedBank {
  std::string id;
  std::string version;
  std::string instrumentId;
  std::string instrumentName;
  std::string instrumentKind;  // "instruments" or "kits"
  std::vector<StagedPositioning> positionings;
  std::vector<StagedPreset> presets;
  std::string manifestSha256;
  std::string name;
  std::vector<float> sampleArena;
  std::vector<StagedZone> zones;
  double sampleRate = 48000.0;
};

}  // namespace tarnu
