// Which factory preset a program-change value selects.
#include "params/factory_program.h"

#include <cmath>

#include "params/parameter_table.h"

namespace tarnu {

std::uint32_t factoryPresetForProgram(double normalized) {
  if (!(normalized > 0)) return 0;
  if (normalized >= 1) return TARNU_FACTORY_PRESET_COUNT - 1;
  return static_cast<std::uint32_t>(std::round(normalized * (TARNU_FACTORY_PRESET_COUNT - 1)));
}

}  // namespace tarnu
