// The editor's plug view: the web page in the host's window, bridged to the controller.
#pragma once

#include "pluginterfaces/gui/iplugview.h"

namespace tarnu {

class TarnuController;

// A new view (one reference for the caller) showing `uiRoot`, or the plug-in's own UI folder
// when null. Null without a controller or a folder: a standard-error line, and the controller
// hears "no ui bundle in plugin".
Steinberg::IPlugView* createWebViewEditor(TarnuController* controller, const char* uiRoot);

} // namespace tarnu
