// The editor's size: its default and the limits every host resize is held to.
#pragma once

#include "pluginterfaces/gui/iplugview.h"

namespace tarnu {

constexpr Steinberg::int32 kEditorDefaultWidth = 1120;
constexpr Steinberg::int32 kEditorDefaultHeight = 760;
constexpr Steinberg::int32 kEditorMinWidth = 720;
constexpr Steinberg::int32 kEditorMaxWidth = 1600;
constexpr Steinberg::int32 kEditorMinHeight = 520;
constexpr Steinberg::int32 kEditorMaxHeight = 1100;

// Keeps left and top, and moves right and bottom so the size lies within the limits, which are
// in logical pixels: at a content scale of 2 the device-pixel limits are twice as large.
void clampEditorRect(Steinberg::ViewRect& rect, double scale = 1.0);

}  // namespace tarnu
