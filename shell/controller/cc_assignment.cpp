// CC map lookup for IMidiMapping.
#include "controller/cc_assignment.h"

#include "params/parameter_table.h"

namespace tarnu {

// Scans the used bindings in order and returns at the first fit, so of two overlapping bindings
// the earlier one wins; paramId is left untouched when the result is false.
bool ccAssignment(const CcMap& map, std::int32_t bus, std::int32_t channel, std::int32_t cc,
                  std::uint32_t& paramId) {
  if (bus != 0 || static_cast<std::uint32_t>(cc) > 127) return false;
  const std::uint32_t used = ccMapUsed(map);
  for (std::uint32_t i = 0; i < used; ++i) {
    const CcBinding& b = map.bindings[i];
    if (!b.enabled || b.cc != cc) continue;
    // The host counts channels from 0, bindings from 1.
    if (b.channel != 0 && static_cast<std::int32_t>(b.channel) != channel + 1) continue;
    // The cast makes a negative index huge, so one test rejects both ends and the scan moves on to
    // later bindings.
    if (static_cast<std::uint32_t>(b.paramIndex) >= TARNU_PARAM_COUNT) continue;
    paramId = static_cast<std::uint32_t>(b.paramIndex);
    return true;
  }
  return false;
}

}  // namespace tarnu
