// Size limits of the editor.
#include "editor/editor_size.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tarnu {

namespace {

// Widths are measured in 64 bits: a host's rectangle may span the whole 32-bit range.
Steinberg::int32 clampedExtent(Steinberg::int32 low, Steinberg::int32 high, Steinberg::int32 least,
                               Steinberg::int32 most) {
  const std::int64_t extent = static_cast<std::int64_t>(high) - low;
  return static_cast<Steinberg::int32>(std::clamp<std::int64_t>(extent, least, most));
}

Steinberg::int32 scaled(Steinberg::int32 extent, double scale) {
  return static_cast<Steinberg::int32>(std::lround(extent * scale));
}

}  // namespace

void clampEditorRect(Steinberg::ViewRect& rect, double scale) {
  if (!(scale > 0) || !std::isfinite(scale)) scale = 1.0;
  rect.right = rect.left + clampedExtent(rect.left, rect.right, scaled(kEditorMinWidth, scale),
                                         scaled(kEditorMaxWidth, scale));
  rect.bottom = rect.top + clampedExtent(rect.top, rect.bottom, scaled(kEditorMinHeight, scale),
                                         scaled(kEditorMaxHeight, scale));
}

}  // namespace tarnu
