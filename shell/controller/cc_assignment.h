// Which parameter a MIDI controller drives, answered from the CC map for the host.
#pragma once

#include <cstdint>

#include "documents/cc_map.h"

namespace tarnu {

// The first enabled binding of `map` for controller `cc` on the host's 0-based `channel`
// (binding channel 0 answers every channel) whose parameter is one of the 25. False on any
// bus but 0, for a controller outside 0..127, and when no binding matches.
bool ccAssignment(const CcMap& map, std::int32_t bus, std::int32_t channel, std::int32_t cc,
                  std::uint32_t& paramId);

}  // namespace tarnu
