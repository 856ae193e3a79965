// The diagnostic bridge: plain exported functions through which an outside probe drives the
// controller's bridge protocol without a web view, and asks for the plug-in's UI folder.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pluginterfaces/base/fplatform.h"

namespace Steinberg {
class FUnknown;
}

extern "C" {

// Called once per outgoing bridge message; `bytes` (exactly `size` of them, no terminator
// promised) are valid only during the call.
typedef void (*TarnuDiagnosticBridgeSink)(void* context, const char* bytes, std::size_t size);

// Version of this interface: 2.
SMTG_EXPORT_SYMBOL std::int32_t tarnuDiagnosticBridgeAbiVersion();

// Each function takes the controller as the factory gave it, through any of its interfaces, and
// answers 0 without doing anything for null or for any object that is not this plug-in's edit
// controller.

// A non-null sink replaces the controller's bridge sink; null clears it. 1 done.
SMTG_EXPORT_SYMBOL std::int32_t tarnuInstallDiagnosticBridgeSink(Steinberg::FUnknown* object,
                                                                 TarnuDiagnosticBridgeSink sink,
                                                                 void* context);

// Handles the message as if the page had posted it; 1 whether or not it parsed, 0 for null data.
SMTG_EXPORT_SYMBOL std::int32_t tarnuDeliverDiagnosticBridgeMessage(Steinberg::FUnknown* object,
                                                                    const char* data,
                                                                    std::size_t size);

// One cadence tick, as the controller's clock gives it. 1 done.
SMTG_EXPORT_SYMBOL std::int32_t tarnuTickDiagnosticCadence(Steinberg::FUnknown* object);

// The plug-in's UI folder (<bundle>/Contents/Resources/ui), or "" when it has none. The text
// belongs to the calling thread and stays valid until that thread calls again.
SMTG_EXPORT_SYMBOL const char* tarnuPluginUiRootForDiagnostics();
}
