// Fixed ids of the controller's program list. Hosts store them with automation and projects.
#pragma once

#include <cstdint>

namespace tarnu {

// The program list "Factory Presets", the root unit's program list and the list's
// program-change parameter share this id. Never change.
constexpr std::uint32_t FACTORY_PRESET_LIST_ID = 0x3F010001;

// The root unit.
constexpr std::int32_t kRootUnitId = 0;

} // namespace tarnu
