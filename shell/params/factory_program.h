// The factory presets as the host's programs: the id of their program-change parameter and the
// preset a program-change value selects. Controller and processor both answer with these.
#pragma once

#include <cstdint>

namespace tarnu {

// The program list "Factory Presets", the root unit's program list and the list's
// program-change parameter share this id. Hosts store it with projects: never change.
constexpr std::uint32_t FACTORY_PRESET_LIST_ID = 0x3F010001;

// The factory preset row a normalized program-change value selects: value·6 rounded half away
// from zero, limited to 0..6. Values below 0 (which VST 3 does not produce) and a NaN select the
// first, the one the clamped stored value names.
std::uint32_t factoryPresetForProgram(double normalized);

}  // namespace tarnu
