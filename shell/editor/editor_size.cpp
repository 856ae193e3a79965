// Size limits of the editor.
#include "editor/editor_size.h"

#include <algorithm>
#include <cstdint>

namespace tarnu {

namespace {
// Widths are measured in 64 bits: a host's rectangle may span the whole 32-bit range.
Steinberg::int32 clampedExtent(Steinberg::int32 low, Steinberg::int32 high, Steinberg::int32 least,
                               Steinberg::int32 most) {
    const std::int64_t extent = static_cast<std::int64_t>(high) - low;
    return static_cast<Steinberg::int32>(std::clamp<std::int64_t>(extent, least, most));
}
} // namespace

void clampEditorRect(Steinberg::ViewRect& rect) {
    rect.right = rect.left + clampedExtent(rect.left, rect.right, kEditorMinWidth, kEditorMaxWidth);
    rect.bottom =
        rect.top + clampedExtent(rect.top, rect.bottom, kEditorMinHeight, kEditorMaxHeight);
}

} // namespace tarnu
