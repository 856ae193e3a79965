// The controller's outgoing side towards the editor page: the bridge sink and the parameter
// report.
#include "controller/tarnu_controller.h"
#include "core/json_writer.h"
#include "params/parameter_conversion.h"

namespace tarnu {

void TarnuController::setBridgeSink(BridgeSink sink) { bridgeSink = std::move(sink); }

void TarnuController::sendToUi(const std::string& text) {
  if (bridgeSink) bridgeSink(text);
}

void TarnuController::sendParamChanged(Steinberg::Vst::ParamID id, double normalized) {
  if (id >= TARNU_PARAM_COUNT || !bridgeSink) return;
  const tarnu_param_desc& row = TARNU_PARAMS[id];
  std::string text;
  JsonWriter w(text);
  w.beginObject().key("type").string("tarnu.paramChanged");
  w.key("path").string(row.path);
  w.key("value").number(tarnu_param_plain(row, normalized));
  w.key("normalized").number(normalized);
  w.endObject();
  sendToUi(text);
}

}  // namespace tarnu
