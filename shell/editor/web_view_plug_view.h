// The editor's plug view: the web page, in an editor process of its own, shown in the host's
// window and bridged to the controller.
#pragma once

#include "editor/bridge_host.h"
#include "editor/cadence_clock.h"
#include "pluginterfaces/gui/iplugview.h"

namespace tarnu {

// A new view (one reference for the caller) showing `uiRoot`, or the plug-in's own UI folder
// when null, bridged to `host`; while attached it calls tick(tickUser) every 1/30 s. Null, with
// a standard-error line and the reason told to the host, without a host or a folder ("no ui
// bundle in plugin"), without the editor program ("no editor program in plugin"), without an
// X display ("no X display") or once the program's check found it cannot start ("the editor
// program cannot start: <library>"): hosts then offer their own controls instead of a blank
// window.
Steinberg::IPlugView* createWebViewEditor(BridgeHost* host, const char* uiRoot,
                                          TarnuCadenceCallback tick, void* tickUser);

}  // namespace tarnu
