// The script the page gets at document start, and the script that hands one controller message
// to the page.
#pragma once

#include <optional>
#include <string>

namespace tarnu {

// Installs window.tarnuHost once: postMessage posts JSON text to the handler "tarnu", onMessage
// adds a handler, _deliver calls every handler in order and logs a handler's exception.
extern const char* const kBridgeScript;

extern const char* const kBridgeMessageHandlerName;  // "tarnu"

// The script that delivers one JSON text to the page; nothing when the text is not valid UTF-8.
std::optional<std::string> bridgeDeliveryScript(const std::string& json);

}  // namespace tarnu
