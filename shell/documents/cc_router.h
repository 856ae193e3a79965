// The MIDI CC router: one incoming CC value through each matching binding's curve, range, value
// mode and takeover to normalized parameter values. Kept as a library; the product does not route
// CC values.
#pragma once

#include <cstdint>

#include "documents/cc_map.h"

struct tarnu_param_desc;

namespace tarnu {

// Per-map memory of the router, tied to one map by address.
struct CcRouterState {
  struct Slot {
    uint8_t lastValue = 0;
    bool hasLastValue = false;
    bool pickedUp = false;
    double lastNormalized = 0;
    bool hasLastNormalized = false;
  };

  const CcMap* map = nullptr;
  Slot slots[kCcMapCapacity];

  // Ties the state to `map` and clears all per-slot memory.
  void reset(const CcMap* newMap);
};

struct CcResolution {
  uint32_t paramIndex;
  double normalized;
};

// The current normalized value of one parameter.
using CcCurrentValueFn = double (*)(void* user, uint32_t paramIndex);

// The normalized value a binding gives for one CC value.
double ccApplyNormalized(const CcBinding& binding, const tarnu_param_desc& desc, int32_t value);

// Resolves one CC message (channel 1 to 16) against the map; returns the number of records written.
uint32_t ccResolve(const CcMap& map, int32_t cc, int32_t channel, int32_t value,
                   CcRouterState* state, CcCurrentValueFn currentValue, void* user,
                   CcResolution* out, uint32_t capacity);

}  // namespace tarnu
