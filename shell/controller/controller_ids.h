// Fixed ids of the controller's program list. Hosts store them with automation and projects.
#pragma once

#include <cstdint>

#include "params/factory_program.h"

namespace tarnu {

// The root unit.
constexpr std::int32_t kRootUnitId = 0;

}  // namespace tarnu
