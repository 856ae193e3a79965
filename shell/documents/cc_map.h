// The MIDI CC map: bindings from a controller number and channel to one of the 25 parameters.
#pragma once

#include <cstdint>

namespace tarnu {

enum class CcCurve : uint8_t { linear = 0, exp = 1, log = 2, sCurve = 3 };
enum class CcValueMode : uint8_t {
  absolute = 0,
  relativeSignedBit = 1,
  relativeBinaryOffset = 2,
  relativeTwosComplement = 3,
  toggle = 4,
};
enum class CcTakeover : uint8_t { none = 0, pickup = 1, scaled = 2 };

// One binding; a fresh one is enabled with every other field zero.
struct CcBinding {
  int32_t paramIndex = 0;  // row of TARNU_PARAMS, 0 to 24
  uint8_t cc = 0;          // 0 to 127
  uint8_t channel = 0;     // 0 any channel, else 1 to 16
  uint8_t curve = 0;       // CcCurve
  uint8_t valueMode = 0;   // CcValueMode
  uint8_t takeover = 0;    // CcTakeover
  bool enabled = true;
  bool hasMin = false;
  bool hasMax = false;
  double min = 0.0;
  double max = 0.0;
};

constexpr uint32_t kCcMapCapacity = 64;

// The whole map, fixed size and copied whole; slots at and past `count` carry no meaning.
struct CcMap {
  uint32_t count = 0;
  CcBinding bindings[kCcMapCapacity];
};

// The number of slots in use, never more than the map holds (count may come from anywhere).
inline uint32_t ccMapUsed(const CcMap& map) {
  return map.count < kCcMapCapacity ? map.count : kCcMapCapacity;
}

}  // namespace tarnu
