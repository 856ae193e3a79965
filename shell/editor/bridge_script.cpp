// The bridge script and the delivery script around each controller message.
#include "editor/bridge_script.h"

#include "editor/utf8_text.h"

namespace tarnu {

// Carries controller messages into the page: the installed script keeps the page's handlers, and
// each message becomes a small script that calls _deliver on them. The window.tarnuHost test in
// the prefix turns a delivery into nothing while the object is not there yet.
const char* const kBridgeScript =
    "(function () {  if (window.tarnuHost) { return; }  var handlers = [];  window.tarnuHost = {    postMessage: function (message) {      window.webkit.messageHandlers.tarnu.postMessage(JSON.stringify(message));    },    onMessage: function (handler) { handlers.push(handler); },    _deliver: function (message) {      for (var i = 0; i < handlers.length; i += 1) {        try { handlers[i](message); } catch (error) { console.error(error); }      }    }  };})();";

const char* const kBridgeMessageHandlerName = "tarnu";

namespace {
const char kDeliverPrefix[] = "window.tarnuHost && window.tarnuHost._deliver(";
const char kDeliverSuffix[] = ");";
}  // namespace

std::optional<std::string> bridgeDeliveryScript(const std::string& json) {
  std::string script;
  script.reserve(sizeof kDeliverPrefix + json.size() + sizeof kDeliverSuffix);
  script += kDeliverPrefix;
  // Inserted unquoted, so the page evaluates it and handlers receive a value: {"a":1} arrives as
  // an object, not as text.
  script += json;
  script += kDeliverSuffix;
  if (!isValidUtf8(script)) return std::nullopt;
  return script;
}

}  // namespace tarnu
