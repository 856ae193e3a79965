// The editor's plug view: the web page in the host's window, bridged to the controller.
#pragma once

#include "editor/bridge_host.h"
#include "editor/cadence_clock.h"
#include "pluginterfaces/gui/iplugview.h"

namespace tarnu {

// A new view (one reference for the caller) showing `uiRoot`, or the plug-in's own UI folder
// when null, bridged to `host`; while attached it calls tick(tickUser) every 1/30 s. Null
// without a host or a folder: a standard-error line, and the host hears "no ui bundle in plugin".
Steinberg::IPlugView* createWebViewEditor(BridgeHost* host, const char* uiRoot,
                                          TarnuCadenceCallback tick, void* tickUser);

} // namespace tarnu
